// SPDX-License-Identifier: GPL-3.0-or-later
// Taking one key press straight from the keyboard controller, with the keyboard interrupt held
// off, so that keys without a character (Shift, arrows, F-keys, Print Screen, Pause) can be
// recorded.
#pragma once

#include <cstdint>

#include "link/channel.h"
#include "platform/pc/scan_codes.h"
#include "platform/terminal/key_event.h"

// The raw code of the next key press on `port`: a set-1 make code 0x01 to 0x7F; the prefix 0xE0 in
// the high byte and the code after it in the low byte for an extended key; PAUSE_CODE for Pause.
// NO_KEY when the link failed before a key came.
int get_scan_code(LINK_PORT& port);
constexpr int NO_KEY = 0;
constexpr int PAUSE_SCAN = 0x68;
constexpr int PAUSE_CODE = platform::kPausePrefix << 8 | PAUSE_SCAN;
// The raw code, as get_scan_code gives it, of the key that `key` pressed with Alt; NO_KEY when it
// was pressed without Alt or is Alt alone.
int scan_code_with_alt(const platform::KeyEvent& key);
// The next byte from the controller; waits for it without a time limit (0 once the link failed).
uint8_t get_kk(LINK_PORT& port);
// The text cursor's shapes, as cursor() takes them.
enum CURSOR_SHAPE : int {
    CURSOR_UNDERLINE = 1,  // the usual one
    CURSOR_BLOCK = 2,      // a full block: the capture waits for a key
};
// Sets the text cursor's shape, a CURSOR_SHAPE; any other value changes nothing.
void cursor(int cur);
