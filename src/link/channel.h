// SPDX-License-Identifier: GPL-3.0-or-later
// The one-byte channel to the keypad through the PC's keyboard controller.
#pragma once

#include <cstdint>

#include "platform/pc/keypad_protocol.h"
#include "platform/ports/ports.h"

// Which way a byte on the data port went.
enum LINK_DIRECTION : uint8_t {
    BYTE_SENT,      // it went out to the keypad
    BYTE_RECEIVED,  // it was taken from the keypad
};

// Told of each byte that went out to the keypad, before its answer, and of each taken from it.
struct LINK_WATCH {
    void (*byte)(void* context, LINK_DIRECTION direction);
    void* context;
};
constexpr LINK_WATCH NO_WATCH = {nullptr, nullptr};

// The keypad's port: the back end that answers on the controller's ports, the data bytes that
// went each way through it, and who watches them. Whoever talks to the keypad makes one
// (link_port) and hands it to every call of the link.
struct LINK_PORT {
    platform::PortBackend* backend;
    long sent;      // bytes that went out to the keypad
    long received;  // bytes taken from it
    LINK_WATCH watch;
};
LINK_PORT link_port(platform::PortBackend& backend);

// A port of the controller read or written through `port`, the data port's bytes counted and
// told to its watch.
uint8_t read_port(LINK_PORT& port, uint16_t address);
void write_port(LINK_PORT& port, uint16_t address, uint8_t value);
// Tells the back end what the keypad's bytes are for from now on.
void receive_as(LINK_PORT& port, platform::Reception reception);

// Sends och to the keypad and returns its answer (0 to 255), or -1 when the controller or the
// keypad did not respond in time, or, without sending, once the program was asked to end
// (platform/os/stop.h). KBD_RESTART, without sending, when the keypad powered up again since its
// last answer, and in place of the answer when it did while the byte was in flight. Shows
// nothing and never retries.
int send_cmd(LINK_PORT& port, uint8_t och);
// send_cmd for a byte of a programming run, which looks at the stop itself: it sends even after
// a stop, so that the closing pair of a run under way always goes out whole.
int send_cmd_in_run(LINK_PORT& port, uint8_t och);

// The pieces that the read-out's own reception and the raw capture share with send_cmd.
void mask_irq1(LINK_PORT& port);
void unmask_irq1(LINK_PORT& port);
// Pulses bit 7 of port B after a byte is read from the controller; the other bits stay.
void pulse_port_b(LINK_PORT& port);
// Waits up to `ms` (3000 status reads, 1 ms apart, by default) for a byte from the keypad at the
// data port; false when none came, which the trace logs as a timeout on a working link.
constexpr int ANSWER_WAIT_MS = 3000;
bool wait_keyboard_byte(LINK_PORT& port, int ms = ANSWER_WAIT_MS);
// Waits up to `ms` for a byte where none is expected (a wait that runs out is no timeout).
bool keyboard_byte_within(LINK_PORT& port, int ms);
