// SPDX-License-Identifier: GPL-3.0-or-later
// A key map that fills the keypad's 3457 content bytes: 13 keys of 255 bytes and one of 142, as
// scan codes of the A key. Each content with its 0 takes 256 bytes, so every content address
// is a multiple of 256 on the keypad.
#pragma once

#include <string>

#include "core/model/keymap.h"

// `last` is the last byte of the last key, so two maps can differ in one key.
inline std::string full_keymap_text(const char* last = "1C") {
    std::string text =
        "options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0x00 mcrctrl=0x0F\n";
    int left = 3457;
    for (int i = 0; left > 0; ++i) {
        int length = left < 255 ? left : 255;
        text += std::string(1, static_cast<char>('A' + i / KEYPAD_ROWS)) +
                std::to_string(i % KEYPAD_ROWS) + " scan";
        for (int b = 1; b < length; ++b) text += " 1C";
        text += std::string(" ") + (length == left ? last : "1C") + "\n";
        left -= length;
    }
    return text;
}
