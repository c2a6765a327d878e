// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/terminal/cp437.h"

namespace {

using platform::cp437_acs_letter;
using platform::cp437_to_unicode;
using platform::unicode_to_cp437;

// Checks the mapping between code page 437 bytes and Unicode in both directions, and the letters
// for a terminal's own line drawing. Byte 0 stays out of the round trip because it shows as a
// space, which belongs to 0x20. Two characters may share one byte, so not every character comes
// back as itself.
TEST(Cp437, EveryByteButNulComesBackFromItsGlyph) {
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(c))), c) << std::hex << c;
    EXPECT_EQ(cp437_to_unicode(0x00), U' ');
}

TEST(Cp437, GlyphsOfControlCodesLettersAndLines) {
    struct Case {
        uint8_t c;
        char32_t u;
    } cases[] = {{0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x41, U'A'},
                 {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'},
                 {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'}};
    // The cast prints the byte as a number; a uint8_t would go out as a character.
    for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.c), c.u) << std::hex << int(c.c);
}

TEST(Cp437, TypedGreekLettersAndMissingGlyphs) {
    EXPECT_EQ(unicode_to_cp437(U'\u03B2'), 0xE1);  // beta shares the sharp s
    EXPECT_EQ(unicode_to_cp437(U'\u03BC'), 0xE6);  // mu shares the micro sign
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);
    EXPECT_EQ(unicode_to_cp437(U'\u00E3'), -1);
}

TEST(Cp437, LinesFallBackToTheTerminalsLineDrawing) {
    struct Case {
        uint8_t c;
        char letter;
    } cases[] = {{0xC9, 'l'}, {0xDA, 'l'}, {0xBB, 'k'}, {0xC8, 'm'}, {0xBC, 'j'},
                 {0xCD, 'q'}, {0xC4, 'q'}, {0xBA, 'x'}, {0xCE, 'n'}, {0xDB, '0'},
                 {0xB1, 'a'}, {0x41, 0},   {0x82, 0}};
    // A letter of 0 means there is no line-drawing substitute, as for 0x41; double and single
    // corners share one, C9 and DA both giving l.
    for (const Case& c : cases) EXPECT_EQ(cp437_acs_letter(c.c), c.letter) << std::hex << int(c.c);
}

}  // namespace
