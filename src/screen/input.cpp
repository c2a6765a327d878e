/*
 * Reads the console into 16-bit key codes, where a zero announces a second read for the scan code,
 * and sounds the beeps.
 */
#include "screen/input.h"

#include "platform/clock.h"
#include "platform/console.h"

uint16_t get_key() {
    int c = con::read_char();
    if (c == 0) return static_cast<uint16_t>(con::read_char());
    // Enter, 13, becomes 0x0D00 and so cannot be taken for scan code 13.
    return static_cast<uint16_t>(c << 8);
}

uint16_t get_command_key() {
    int c = con::read_command_char();
    if (c == 0) return static_cast<uint16_t>(con::read_char());
    return static_cast<uint16_t>(c << 8);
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
void beep_ok() {
    tone(2400, 500);
}
