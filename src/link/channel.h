// SPDX-License-Identifier: GPL-3.0-or-later
// The one-byte channel to the keypad through the PC's keyboard controller.
#pragma once

#include <cstdint>

#include "platform/pc/keypad_protocol.h"

// Sends och to the keypad and returns its answer (0 to 255), or -1 when the controller or the
// keypad did not respond in time, or, without sending, once the program was asked to end
// (platform/os/stop.h). KBD_RESTART, without sending, when the keypad powered up again since its
// last answer, and in place of the answer when it did while the byte was in flight. Shows
// nothing and never retries.
int send_cmd(uint8_t och);
// send_cmd for a byte of a programming run, which looks at the stop itself: it sends even after
// a stop, so that the closing pair of a run under way always goes out whole.
int send_cmd_in_run(uint8_t och);

// The pieces that the read-out's own reception shares with send_cmd.
void mask_irq1();
void unmask_irq1();
// Pulses bit 7 of port B after a byte is read from the controller; the other bits stay.
void pulse_port_b();
// Waits up to 3000 ms (3000 status reads, 1 ms apart) for a byte from the keypad at the data
// port; false when none came.
bool wait_keyboard_byte();
// Waits up to `ms` for a byte where none is expected (a wait that runs out is no timeout).
bool keyboard_byte_within(int ms);
