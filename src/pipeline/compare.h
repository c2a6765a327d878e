// SPDX-License-Identifier: GPL-3.0-or-later
// Comparing two key maps key by key, as the keypad link sees them.
#pragma once

#include <string>

#include "files/snapshot.h"

namespace pipeline {

// The differences between a and b: for each key that differs two lines, one for each side, with
// the key's label, kind and content; a line for each option that differs; empty when they are
// equal. What the link
// changes on purpose counts as equal: E0 7C and E0 88 (Print Screen), and bit 7 of the option
// bytes, which is never sent.
std::string compare_keymaps(const KeyMapSnapshot& a, const std::string& a_name,
                            const KeyMapSnapshot& b, const std::string& b_name);

// The first difference a report of compare_keymaps() names, on one line: "key B2 differs: keypad
// no content, the map scan 1C 32", "option beep differs: keypad yes, the map no"; empty for none.
std::string first_difference(const std::string& report);

// The map as the keypad gives it back once programmed with it: the option bytes without bit 7,
// Print Screen as E0 88.
KeyMapSnapshot as_read_back(const KeyMapSnapshot& map);

}  // namespace pipeline
