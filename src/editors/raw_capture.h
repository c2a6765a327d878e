// Taking one key press straight from the keyboard controller, with the keyboard interrupt held
// off, so that keys without a character (Shift, arrows, F-keys, Print Screen, Pause) can be
// recorded.
#pragma once

#include <cstdint>

// The raw code of the next key press: a set-1 make code 0x01 to 0x7F; 0xE0 in the high byte and
// the code after the prefix in the low byte for an extended key; 0xE168 for Pause. NO_KEY when
// the link failed before a key came.
int get_scan_code();
constexpr int NO_KEY = 0;
// The next byte from the controller; waits for it without a time limit (0 once the link failed).
uint8_t get_kk();
// The text cursor's shape: 2 a full block, 1 the usual underline.
void cursor(int cur);
