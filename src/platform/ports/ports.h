// SPDX-License-Identifier: GPL-3.0-or-later
// Port I/O of the PC, reaching the back end chosen at start: the simulated controller and keypad,
// or a real keypad behind serio_raw.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/pc/kbd_controller.h"

namespace platform {

// No time limit for wait_byte: a raw key capture waits for the next key as long as it takes, or
// until the program is asked to end (platform/os/stop.h).
constexpr int kNoTimeLimit = -1;

class PortBackend {
  public:
    virtual ~PortBackend() = default;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
    // True once a byte from the keypad waits at the data port, false when none came within ms
    // milliseconds (or the link has failed). As the PC does it: status reads 1 ms apart.
    virtual bool wait_byte(int ms);
    // Empty while the link works; once a write or the device failed, "DEVICE: reason", and from
    // then on no byte is sent or received.
    virtual std::string failure() const { return {}; }
    // True when bytes from the keypad may have been lost since the last call (a read-out found
    // the driver's queue full); the call clears it.
    virtual bool take_lost_bytes() { return false; }
    // True when the keypad restarted (sent KBD_RESTART unasked) since the last call; the call
    // clears it.
    virtual bool take_restart() { return false; }
    // Whether the last byte written to the data port went out to the keypad.
    virtual bool last_write_went_out() const { return failure().empty(); }
    // The device the keypad is reached through, for messages; empty for the simulated keypad.
    virtual std::string device() const { return {}; }
    // The other programs that have the device open and so take bytes meant for this one
    // ("cat (pid 812)"); empty when there are none.
    virtual std::string other_readers() const { return {}; }
};

// A controller with nothing behind it: no byte ever arrives, every byte written is taken.
class UnconnectedPorts : public PortBackend {
  public:
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

  private:
    uint8_t irq_mask_ = kIrqMaskAtStart;
    uint8_t system_control_ = 0;
};

PortBackend& port_backend();
void set_port_backend(PortBackend* backend);

// Every byte written to or read from the data port goes to `trace` ("> EB", "< FA"); nullptr
// turns the log off.
void set_port_trace(FILE* trace);
// The reason (errno) of the first line that could not be written to the trace, 0 while every
// one was; set_port_trace starts afresh.
int trace_error();
// Logs "< timeout" for a wait on the keypad that ran out.
void trace_timeout();

// The back end's wait_byte; a wait that ran out on a working link is logged as a timeout.
bool wait_for_byte(int ms);
// The back end's wait_byte, for a wait that is expected to run out (no timeout is logged).
bool wait_for_quiet(int ms);
// The back end's failure, if any.
std::string link_failure();
// The back end's take_lost_bytes, take_restart, device and other_readers.
bool take_lost_bytes();
bool take_restart();
std::string link_device();
std::string link_other_readers();

}  // namespace platform

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
