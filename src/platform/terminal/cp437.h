// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437, the PC's character set, and its Unicode glyphs.
#pragma once

#include <cstdint>

namespace platform {

// The glyph the PC shows for a byte; control-code positions have their glyphs too (0x01 is a
// smiling face, 0x7F a house) and 0x00 shows as a blank.
char32_t cp437_to_unicode(uint8_t c);
// The byte whose glyph is `u`, or -1 where code page 437 has none.
int unicode_to_cp437(char32_t u);
// For a terminal without Unicode: the VT100 line-drawing letter (as curses' ACS_ names take it)
// that comes nearest the byte's glyph, or 0 where there is none.
char cp437_acs_letter(uint8_t c);

}  // namespace platform
