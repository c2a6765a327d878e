// SPDX-License-Identifier: GPL-3.0-or-later
// Port I/O of the PC on a back end: the simulated controller and keypad, or a real keypad behind
// serio_raw. The one opened at start is port_backend(); the link is handed it, never reaches it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/pc/kbd_controller.h"

namespace platform {

// No time limit for wait_byte: a raw key capture waits for the next key as long as it takes, or
// until the program is asked to end (platform/os/stop.h).
constexpr int kNoTimeLimit = -1;

// What the keypad's bytes are for from now on, as the link tells its back end: its key presses,
// which the system's keyboard handling takes; the stream of a read-out the link asked for (from
// the request byte that the stream answers, 0x80, to the stream's end); a raw key capture. The
// answer to a byte sent is the program's in each.
enum class Reception { kKeyPresses, kReadOut, kCapture };

class PortBackend {
  public:
    virtual ~PortBackend() = default;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
    // True once a byte from the keypad waits at the data port, false when none came within ms
    // milliseconds (or the link has failed). As the PC does it: status reads 1 ms apart.
    virtual bool wait_byte(int ms);
    // From now on the keypad's bytes are for `reception`; a real controller knows nothing of it.
    virtual void receive(Reception /*reception*/) {}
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

// The back end opened at start (a controller with nothing behind it before and after).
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

}  // namespace platform

// A port of `backend` read or written, the data port's bytes logged to the trace.
uint8_t inportb(platform::PortBackend& backend, uint16_t port);
void outportb(platform::PortBackend& backend, uint16_t port, uint8_t value);
