// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input.h"

#include "platform/terminal/clock.h"
#include "platform/terminal/console.h"

namespace {

// Turns console bytes into 16-bit key codes and sounds the beeps; a zero first byte makes key_code
// read a second, the scan code, so 0 then 59 gives KEY_F1, while 13 shifts up to 0x0D00,
// KEY_ENTER.
uint16_t key_code(int first_byte) {
    if (first_byte == 0) return static_cast<uint16_t>(con::read_char());
    return static_cast<uint16_t>(first_byte << 8);
}

}  // namespace

// key_code passes scan codes through unchanged, so readers recognise a stop only while these two
// agree.
static_assert(KEY_STOP == con::kStopScan);

uint16_t get_key() {
    return key_code(con::read_char());
}

uint16_t get_key(const ALT_COMMANDS& commands) {
    con::AltReading reading;
    reading.esc_then_letter = commands.esc_then_letter;
    reading.meta_scans = commands.alt_keys;
    reading.meta_count = commands.count;
    return key_code(con::read_char(reading));
}

uint16_t get_command_key() {
    return key_code(con::read_command_char());
}

namespace {

void tone(int hz, int ms) {
    platform::sound(hz);
    platform::delay(ms);
    platform::nosound();
}

}  // namespace

void beep() {
    tone(2400, 100);
}
// The pitch of beep, told apart by lasting five times as long.
void beep_ok() {
    tone(2400, 500);
}
