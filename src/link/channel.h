// The one-byte channel to the keypad through the PC's keyboard controller.
#pragma once

#include <cstdint>

#include "platform/keypad_protocol.h"

// Sends och to the keypad and returns its answer (0 to 255), or -1 when the controller or the
// keypad did not respond in time, or, without sending, once after the program was asked to end
// (platform/stop.h). Shows nothing and never retries.
int send_cmd(uint8_t och);

// The pieces that the read-out's own reception shares with send_cmd.
void mask_irq1();
void unmask_irq1();
// Pulses bit 7 of port B after a byte is read from the controller; the other bits stay.
void pulse_port_b();
// Waits up to 3000 ms (3000 status reads, 1 ms apart) for a byte from the keypad at the data
// port; false when none came.
bool wait_keyboard_byte();
