// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "support/program_test.h"

namespace {

// The screen after start-up; box lines drawn with their Unicode look-alikes.
const char* const kStartupText[25] = {
    "                                      VRN-718                                   ",
    "Keyboard memory left : 3457                                                     ",
    "                                                                                ",
    "               ╔════════════════════════════════════════════╗                   ",
    "               ║   A0◄B0    C0 D0 E0 F0 G0    H0 I0 J0 K0   ║                   ",
    "               ║                                            ║                   ",
    "               ║   A1 B1    C1 D1 E1 F1 G1    H1 I1 J1 K1   ║                   ",
    "               ║   A2 B2    C2 D2 E2 F2 G2    H2 I2 J2 K2   ║                   ",
    "               ║   A3 B3    C3 D3 E3 F3 G3    H3 I3 J3 K3   ║                   ",
    "               ║   A4 B4    C4 D4 E4 F4 G4    H4 I4 J4 K4   ║                   ",
    "               ║   A5 B5    C5 D5 E5 F5 G5    H5 I5 J5      ║                   ",
    "               ╚════════════════════════════════════════════╝                   ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "       ╔═A0 (No define)════════════════════════════════════════════════╗        ",
    "       ║                                                               ║        ",
    "       ╚═══════════════════════════════════════════════════════════════╝        ",
    "       ╔═ Help ════════════════════════════════════════ All keys (F1) ═╗        ",
    "       ║ Load  (ALT+L)  ASCII-code(ALT+A)  Edit  (Enter)  Undo(Ctrl+Z) ║        ",
    "       ║ Save  (ALT+S)  Scan-code (ALT+N)  Delete  (Del)  Redo(Ctrl+Y) ║        ",
    "       ║ Config(ALT+G)  Special   (ALT+P)  Copy  (ALT+C)  Read (ALT+R) ║        ",
    "       ║ QUIT  (ALT+X)  QUIT      (F10)    Paste (ALT+V)  Write(ALT+W) ║        ",
    "       ╚═══════════════════════════════════════════════════════════════╝        ",
    "Press 'ALT+X' to quit | Press Enter key to edit                                 ",
};

// One letter a cell, as colour_of reads it: y yellow on black, g white on green, b light cyan on
// blue, w white on blue, Y yellow on blue, c dark grey on cyan, B blinking blue on cyan (the
// current key, reversed, with its marker).
const char* const kStartupColours[25] = {
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy",
    "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbwbbbBBBbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbwwYYYYYYYYYYYYYYwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbbb",
    "bbbbbbbwbcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccbwbbbbbbbb",
    "bbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbbb",
    "bbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbbb",
    "bbbbbbbwbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbwbbbbbbbb",
    "bbbbbbbwbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbwbbbbbbbb",
    "bbbbbbbwbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbwbbbbbbbb",
    "bbbbbbbwbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbwbbbbbbbb",
    "bbbbbbbwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwbbbbbbbb",
    "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg",
};

// Code page 437 bytes of one row of the picture.
std::string cp437_row(const std::string& utf8) {
    // Each glyph here takes three bytes in UTF-8 but a single byte, and a single cell, in code
    // page 437. A new kind of line or marker in the picture needs an entry in this table.
    static const struct {
        const char* glyph;
        char byte;
    } kBoxGlyphs[] = {{"╔", '\xC9'}, {"╗", '\xBB'}, {"╚", '\xC8'}, {"╝", '\xBC'},
                      {"═", '\xCD'}, {"║", '\xBA'}, {"◄", '\x11'}};
    std::string row;
    // The index moves by a whole glyph on a match and by one byte otherwise. The fifth row of the
    // picture has two frame lines and the marker, so its 86 bytes come out as 80.
    for (size_t i = 0; i < utf8.size();) {
        bool matched = false;
        for (const auto& g : kBoxGlyphs) {
            std::string glyph = g.glyph;
            // compare() stops at the end of the row, so a glyph longer than what remains does not
            // match. No glyph begins with another, so the order of the table does not matter.
            if (utf8.compare(i, glyph.size(), glyph) == 0) {
                row += g.byte;
                i += glyph.size();
                matched = true;
                break;
            }
        }
        // Plain ASCII is the same in both encodings and is copied as it stands. A glyph that is
        // not in the table would also come through here, as several bytes, and make the row longer
        // than 80.
        if (!matched) row += utf8[i++];
    }
    return row;
}

// Turns a letter of the colour map into the attribute byte that attr_at() is compared with. Upper
// and lower case differ: 'y' is yellow on black, 'Y' yellow on blue, and 'b' and 'B' are different
// colours too.
uint8_t colour_of(char code) {
    switch (code) {
        case 'y':
            return YELLOW_ON_BLACK;
        case 'g':
            return WHITE_ON_GREEN;
        case 'b':
            return LIGHT_CYAN_ON_BLUE;
        case 'w':
            return WHITE_ON_BLUE;
        case 'Y':
            return YELLOW_ON_BLUE;
        case 'c':
            return DARK_GREY_ON_CYAN;
        case 'B':
            return BLINKING_BLUE_ON_CYAN;
        default:
            // A letter outside the legend gives 0, which none of the named colours is meant to be,
            // so a slip in the map shows as a mismatch at its cell.
            return 0;
    }
}

// Adds nothing to ProgramTest; Google Test takes the suite's name from this type.
class StartupScreen : public ProgramTest {};

TEST_F(StartupScreen, MatchesTheScreenMapCellForCellAndColourForColour) {
    // Whatever the console held before, rows 3 to 24 come out blue.
    con::set_attr(colour_byte(LIGHT_GREY, RED));
    // The colour is set first so that the clear uses it. No letter of the map stands for a red
    // background, so a cell that start-up left unpainted would fail the comparison below.
    con::clear_window();
    run_until_keys_run_out();
    // Screen rows and columns count from 1 and the arrays from 0, hence the - 1 in each lookup:
    // row 16, the top of the key's panel, is element 15.
    for (int row = 1; row <= 25; ++row) {
        std::string expected = cp437_row(kStartupText[row - 1]);
        // Checks the picture itself before the screen: a row drawn too short or too long, or with
        // an unlisted glyph, stops the test here instead of showing up as a puzzling text
        // mismatch.
        ASSERT_EQ(expected.size(), 80u) << "row " << row;
        EXPECT_EQ(text_at(1, row, 80), expected) << "row " << row;
        // Colours are compared cell by cell, and EXPECT_EQ lets the loop go on, so one run reports
        // every wrong cell with its position.
        for (int col = 1; col <= 80; ++col)
            EXPECT_EQ(attr_at(col, row), colour_of(kStartupColours[row - 1][col - 1]))
                << "column " << col << ", row " << row;
    }
    // The hardware cursor rests on the current key's label.
    EXPECT_EQ(con::cursor_screen_x(), 20);
    // In the fifth row of the picture come 15 blanks, the frame and three more blanks, which puts
    // A0 at column 20.
    EXPECT_EQ(con::cursor_screen_y(), 5);
}

TEST_F(StartupScreen, AltXGivesTheScreenBackWhiteOnBlack) {
    press({"Alt+X"});
    // Alt+X ends the program by itself, so the run needs no other stop, and what is read below is
    // the screen as the program left it.
    run_program();
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(text_at(1, row, 80), std::string(80, ' '));
        // ASSERT_EQ stops at the first wrong cell. A screen that was not restored would otherwise
        // report up to 25 * 80 = 2000 failures.
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(attr_at(col, row), colour_byte(WHITE, BLACK));
    }
}

}  // namespace
