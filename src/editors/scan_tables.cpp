// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/scan_tables.h"

#include "core/model/keymap.h"
#include "platform/pc/scan_codes.h"
#include "platform/pc/scan_translation.h"

namespace {

// No key of the PC/AT has set-1 code 0x7C; its entry gives the program's code for Print Screen.
constexpr uint8_t PRTSC_INDEX = 0x7C;

struct OWN_KEY {
    uint8_t ch, make;
};
// Characters that do not come from their key with Ctrl or Shift: Tab and Enter have keys of
// their own; DEL gives the - key, and NUL, which no typed key brings, the W key.
constexpr OWN_KEY OWN_KEYS[] = {{0x09, 0x0F}, {0x0D, 0x1C}, {0x7F, 0x0C}, {0x00, 0x11}};

}  // namespace

// Entry i is the set-2 make code of the key whose set-1 make code is i: the controller's
// translation read backwards. 0x5B to 0x5F and 0x63 give the codes that follow E0 for the GUI,
// menu, power, sleep and wake keys; entries without a key give their own index.
constexpr SCAN_TABLE KeyScanCode = [] {
    SCAN_TABLE table{};
    for (int i = 0; i < 128; ++i) table[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int set2 = 0; set2 < 256; ++set2) {
        uint8_t set1 = platform::set2_to_set1(static_cast<uint8_t>(set2));
        if (set1 != 0) table[set1] = static_cast<uint8_t>(set2);
    }
    table[PRTSC_INDEX] = PRTSC_CODE;
    return table;
}();

// Shift and Ctrl are not recorded: a character gives the key that types it, a control character
// the key pressed with Ctrl.
constexpr SCAN_TABLE AscScan = [] {
    SCAN_TABLE table{};
    for (int c = 0; c < 128; ++c) {
        uint8_t ch = static_cast<uint8_t>(c);
        table[ch] = ch < 0x20 ? platform::ctrl_layout(ch) : platform::us_layout(ch).make;
    }
    for (const OWN_KEY& key : OWN_KEYS) table[key.ch] = key.make;
    return table;
}();

uint8_t asc_scan(unsigned char ch) {
    return AscScan[ch & 0x7F];
}
