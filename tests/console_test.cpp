// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/frontend.h"
#include "platform/terminal/scripted_frontend.h"
#include "screen/colours.h"

namespace {

// Drives the text console through its public calls, then compares the screen's cells, colours,
// bells and cursor with expected values. The fixture resets the console before a test and lends it
// a scripted front end, which supplies keys and counts bells, for as long as the test runs. Calls
// such as goto_xy count from the window's corner, while the two helpers read by screen position,
// so expected positions are shifted by the window's origin.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        con::reset();
        platform::set_frontend(&keys_);
    }
    // The console must let go of keys_ here, before the fixture that owns it is destroyed.
    void TearDown() override { platform::set_frontend(nullptr); }

    // Takes 1-based screen positions, row first, and checks no bounds; cell below takes the column
    // first.
    static std::string row_text(int row, int from, int length) {
        std::string text;
        for (int i = 0; i < length; ++i)
            text += static_cast<char>(con::screen().cells[row - 1][from - 1 + i].ch);
        return text;
    }
    static const con::Cell& cell(int col, int row) { return con::screen().cells[row - 1][col - 1]; }

    platform::ScriptedFrontEnd keys_;
};

TEST_F(ConsoleTest, WindowHasItsOwnCoordinatesAndIgnoresPositionsOutside) {
    con::set_window(10, 5, 19, 7);
    EXPECT_EQ(con::where_x(), 1);
    EXPECT_EQ(con::where_y(), 1);
    con::goto_xy(3, 2);
    con::goto_xy(11, 1);  // past the right edge: ignored
    con::goto_xy(1, 4);   // past the bottom: ignored
    con::goto_xy(0, 1);
    EXPECT_EQ(con::where_x(), 3);
    EXPECT_EQ(con::where_y(), 2);
    con::write_text("ab");
    // Window column 3, row 2 is screen column 10 + 3 - 1 = 12, row 5 + 2 - 1 = 6; two letters on,
    // the cursor is at 14.
    EXPECT_EQ(row_text(6, 12, 2), "ab");
    EXPECT_EQ(con::cursor_screen_x(), 14);
    EXPECT_EQ(con::cursor_screen_y(), 6);
}

TEST_F(ConsoleTest, TextWrapsAtTheRightEdgeAndScrollsPastTheLastRow) {
    con::set_window(1, 1, 4, 2);
    con::set_attr(WHITE_ON_BLUE);
    con::write_text("abcdefgh");  // fills both rows; the cursor wraps past the last cell
    // The h in the last cell wraps the cursor at once, which scrolls: efgh moves up to row 1 and
    // row 2 is blanked in the current colour.
    EXPECT_EQ(row_text(1, 1, 4), "efgh");
    EXPECT_EQ(row_text(2, 1, 4), "    ");
    EXPECT_EQ(cell(1, 2).attr, WHITE_ON_BLUE);
    EXPECT_EQ(con::where_x(), 1);
    EXPECT_EQ(con::where_y(), 2);
    EXPECT_EQ(row_text(1, 5, 1), " ");  // nothing outside the window moved
}

TEST_F(ConsoleTest, ControlCodesActAsOnTheDosConsole) {
    con::set_window(1, 1, 10, 3);
    // The cursor steps from column 4 back to 3 and X replaces the c; X is no hex digit, so it also
    // ends the \x08 escape.
    con::write_text("abc\x08X");
    EXPECT_EQ(row_text(1, 1, 3), "abX");
    con::write_text("\ndef");  // line feed keeps the column
    EXPECT_EQ(row_text(2, 4, 3), "def");
    con::write_text("\rZ");
    EXPECT_EQ(row_text(2, 1, 1), "Z");
    con::write_text("\a");
    EXPECT_EQ(con::screen().bells, 1u);
    EXPECT_EQ(keys_.bells(), 1);
    con::goto_xy(1, 1);
    con::write_text("\x08");  // no step back past column 1
    EXPECT_EQ(con::where_x(), 1);
    con::put_glyph(0x07);  // a glyph written directly is stored, not rung
    EXPECT_EQ(cell(1, 1).ch, 0x07);
    EXPECT_EQ(con::screen().bells, 1u);
}

TEST_F(ConsoleTest, ColourRules) {
    con::set_attr(BLINK | LIGHT_CYAN_ON_BLUE);
    con::set_foreground(WHITE);  // keeps the background, clears blink
    EXPECT_EQ(con::screen().attr, WHITE_ON_BLUE);
    con::set_attr(BLINK | LIGHT_CYAN_ON_BLUE);
    con::set_background(GREEN);  // keeps foreground and blink
    EXPECT_EQ(con::screen().attr, BLINK | colour_byte(LIGHT_CYAN, GREEN));
}

TEST_F(ConsoleTest, ClearingAndDeletingWorkOnTheWindowInTheCurrentColour) {
    con::set_window(1, 1, 80, 25);
    for (int row = 1; row <= 4; ++row) {
        con::goto_xy(1, row);
        con::printf("row%d", row);
    }
    con::set_window(1, 2, 6, 4);
    con::set_attr(WHITE_ON_CYAN);
    con::goto_xy(3, 1);
    con::clear_to_eol();
    EXPECT_EQ(row_text(2, 1, 7), "ro     ");
    EXPECT_EQ(cell(6, 2).attr, WHITE_ON_CYAN);
    // Column 7 lies outside the six-column window, so it keeps the colour it had before set_attr.
    EXPECT_EQ(cell(7, 2).attr, colour_byte(LIGHT_GREY, BLACK));

    con::goto_xy(1, 2);
    con::delete_line();  // row 3 goes, row 4 moves up, the window's last row is blanked
    EXPECT_EQ(row_text(3, 1, 4), "row4");
    EXPECT_EQ(row_text(4, 1, 4), "    ");
    EXPECT_EQ(cell(1, 4).attr, WHITE_ON_CYAN);

    con::clear_window();
    EXPECT_EQ(row_text(2, 1, 6), "      ");
    EXPECT_EQ(row_text(1, 1, 4), "row1");
    EXPECT_EQ(con::where_x(), 1);
}

TEST_F(ConsoleTest, ReadCharGivesExtendedKeysAsZeroThenScanCode) {
    // Four names, four reads: Up takes two of them and Shift none.
    keys_.add_keys({"a", "Up", "Shift", "Enter"});
    EXPECT_EQ(con::read_char(), 'a');
    EXPECT_EQ(con::read_char(), 0);
    EXPECT_EQ(con::read_char(), 72);
    EXPECT_EQ(con::read_char(), 0x0D);  // Shift alone never reaches the console
}

}  // namespace
