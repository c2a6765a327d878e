// SPDX-License-Identifier: GPL-3.0-or-later
// Text from outside shown to the user: a file name is any bytes but 0 and '/', and a terminal
// acts on some of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The length of the well-formed UTF-8 character that starts at `at`, 0 when there is none (a
// stray continuation byte, a sequence cut short, an overlong form, a surrogate, a code point past
// U+10FFFF).
size_t utf8_character_length(std::string_view bytes, size_t at);

// A name as it may be shown on a terminal: control characters (C0, DEL and the C1 characters
// U+0080 to U+009F), bytes that are no part of a well-formed UTF-8 character, and the backslash
// are written as \n, \t, \r, \\ or \xHH, so that a file name of someone else's choosing cannot
// move the cursor, retitle the window or forge a line of the program's output. Every other
// character is kept as it is.
std::string printable_name(std::string_view name);

}  // namespace platform
