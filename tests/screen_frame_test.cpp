// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "core/model/labels.h"
#include "core/panel/panel.h"
#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/windows.h"
#include "support/program_test.h"

namespace {

// Fixture for drawing straight into the screen's windows: the tests call the screen functions
// themselves instead of running the whole program.
class ScreenFrame : public ProgramTest {
  protected:
    // The base fixture is set up first; the windows must exist before a test names
    // main_win_handler.
    void SetUp() override {
        ProgramTest::SetUp();
        create_screen_windows();
    }
};

// The main window starts on screen row 2, so row 7 inside it is screen row 8, while columns are
// the same in both. The call must also put back the drawing attribute, since the bar itself is
// white on green.
TEST_F(ScreenFrame, StatusLineReturnsToTheNamedWindowWithTheCursorWhereItWas) {
    set_active_window(main_win_handler);
    con::goto_xy(12, 7);
    set_status_bar("Program ...", main_win_handler);
    EXPECT_EQ(status_line(), "Program ...");
    EXPECT_EQ(attr_at(1, 25), WHITE_ON_GREEN);
    EXPECT_EQ(attr_at(80, 25), WHITE_ON_GREEN);
    EXPECT_EQ(con::screen().attr, LIGHT_CYAN_ON_BLUE);
    EXPECT_EQ(con::cursor_screen_x(), 12);
    EXPECT_EQ(con::cursor_screen_y(), 8);

    // The noted position is counted anew in the window returned to.
    con::set_window(10, 14, 70, 14);
    // Column 5, row 1 of the small window lies on screen row 14, but only the window-relative pair
    // is kept: in the main window it becomes column 5, screen row 2.
    con::goto_xy(5, 1);
    set_status_bar("x", main_win_handler);
    EXPECT_EQ(con::cursor_screen_x(), 5);
    EXPECT_EQ(con::cursor_screen_y(), 2);
}

// Up arrives as two characters. The first prompt takes just the first, so 72 is left for the
// direct read, and only then does the second prompt find the y.
TEST_F(ScreenFrame, PromptsReadOneCharacterAndLeaveTheRestOfAnExtendedKey) {
    press({"Up", "y"});
    set_status_bar1("Press any key to continue", main_win_handler);
    EXPECT_EQ(con::read_char(), 72);  // the scan code of Up is still there
    EXPECT_EQ(set_status_bar2("Write to keyboard? Y/N", main_win_handler), 'y');
    EXPECT_EQ(status_line(), "Write to keyboard? Y/N");
}

TEST_F(ScreenFrame, YesNoQuestionAsksUntilTheAnswerIsYOrN) {
    struct Case {
        std::vector<const char*> keys;
        bool yes;
    };
    const Case cases[] = {
        {{"y"}, true},
        {{"Y"}, true},
        {{"n"}, false},
        {{"N"}, false},
        // An extended key is two characters, neither of them an answer.
        {{"x", "Up", "Enter", "Esc", "Y"}, true},
        {{"a", "n"}, false},
    };
    for (const Case& c : cases) {
        for (const char* key : c.keys) press({key});
        // The z is queued behind the answer to show that the question reads no further than the y
        // or n.
        press({"z"});
        EXPECT_EQ(ask_yes_no("Write to keyboard? Y/N", main_win_handler), c.yes) << c.keys[0];
        EXPECT_EQ(status_line(), "Write to keyboard? Y/N");
        EXPECT_EQ(con::screen().attr, LIGHT_CYAN_ON_BLUE);
        EXPECT_EQ(con::read_char(), 'z') << "the key after the answer stays for the next read";
    }
}

// The counts run from the longest text to the shortest on purpose: the blanks expected after each
// text prove that the tail of the longer one before it is wiped. The first text is 71 characters,
// so 9 blanks fill the row of 80.
TEST_F(ScreenFrame, CounterShowsNegativeValuesWithTheirSignAndWhatIsOver) {
    show_main_counter(-12, main_win_handler);
    EXPECT_EQ(text_at(1, 2, 80),
              "Keyboard memory left : -12  (12 bytes over: remove some before writing)" +
                  std::string(9, ' '));
    show_main_counter(-1, main_win_handler);
    EXPECT_EQ(text_at(1, 2, 70),
              "Keyboard memory left : -1  (1 byte over: remove some before writing)  ");
    show_main_counter(0, main_win_handler);
    EXPECT_EQ(text_at(1, 2, 26), "Keyboard memory left : 0  ");
    // Column 40 is well past the text, so the bar's colour has to cover the blank part too.
    EXPECT_EQ(attr_at(40, 2), WHITE_ON_GREEN);
}

// A reason stands after the outcome where the line has room, else on lines of its own after the
// next key, broken between words; each line waits for a key and the cursor comes back.
const char* const kError = "Program error!  | Press any key to continue";
const std::string kPress = " | Press any key to continue";
// Must stay above kReasonCases, which keeps a pointer into this string and builds its expected
// lines from it; globals of one file are initialised from top to bottom.
const std::string kLongWord(60, 'w');

struct ReasonCase {
    const char* reason;
    std::vector<std::string> shown;
};

// Names the case in test names and failure messages.
void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << (*c.reason ? c.reason : "no reason");
}

// A line holds 79 characters and the key prompt takes 28 of them, which leaves 51 for text. The 46
// characters of the 0xFE reason do not fit behind the 15 of the outcome and its space, so they
// move to the next line. The word of 60 is cut into 51 and 9. A reason that starts a line of its
// own gets a capital, a continued line does not.
const ReasonCase kReasonCases[] = {
    {"", {kError}},
    {"no keypad", {"Program error! no keypad" + kPress}},
    {"the keypad answered 0xFE (7 of 929 bytes sent)",
     {kError, "The keypad answered 0xFE (7 of 929 bytes sent)" + kPress}},
    // The head up to its colon after the outcome, the rest after the next key.
    {"/dev/serio_raw0: write failed: Input/output error; programming stopped after 4 of 929 "
     "bytes",
     {"Program error! /dev/serio_raw0" + kPress,
      "Write failed: Input/output error; programming" + kPress,
      "stopped after 4 of 929 bytes" + kPress}},
    {kLongWord.c_str(),
     {kError, "W" + kLongWord.substr(1, 50) + kPress, kLongWord.substr(51) + kPress}},
};

class ScreenFrameReason : public ScreenFrame, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(ScreenFrameReason, AReasonFollowsTheOutcomeOnItsLineOrOnTheNext) {
    const ReasonCase& c = GetParam();
    // The checks and keys are queued before the call, one pair per expected line, so each check
    // sees the line that is waiting for its key.
    for (const std::string& text : c.shown) {
        then([text] { EXPECT_EQ(status_line(), text); });
        press({"x"});
    }
    set_active_window(main_win_handler);
    con::goto_xy(12, 7);
    set_status_bar_reason(kError, c.reason, main_win_handler);
    EXPECT_EQ(con::cursor_screen_x(), 12) << c.reason;
    EXPECT_EQ(con::cursor_screen_y(), 8) << c.reason;
    // Running out of keys is the expected result here: a line that did not wait would leave an x
    // behind, and this read would return it.
    EXPECT_THROW(con::read_char(), platform::ScriptExhausted) << "one key per line: " << c.reason;
}

INSTANTIATE_TEST_SUITE_P(Each, ScreenFrameReason, ::testing::ValuesIn(kReasonCases));

// Row 15 of the main window is screen row 16. A width of 65 from column 8 ends at column 72, with
// 63 blanks between the two sides; the sides have the frame's colour and the inside the window's.
TEST_F(ScreenFrame, BorderOfThreeRowsHasOnlyItsSidesInTheMiddle) {
    set_active_window(main_win_handler);
    create_border_window(8, 15, 65, 3);
    EXPECT_EQ(text_at(8, 16, 3), "\xC9\xCD\xCD");
    EXPECT_EQ(text_at(70, 16, 3), "\xCD\xCD\xBB");
    EXPECT_EQ(text_at(8, 17, 65), "\xBA" + std::string(63, ' ') + "\xBA");
    EXPECT_EQ(text_at(8, 18, 2), "\xC8\xCD");
    EXPECT_EQ(text_at(72, 18, 1), "\xBC");
    EXPECT_EQ(attr_at(8, 17), WHITE_ON_BLUE);
    EXPECT_EQ(attr_at(9, 17), LIGHT_CYAN_ON_BLUE);
}

// A plain character comes back in the high byte with a low byte of 0, and an extended key such as
// Up is one code from one call, although read_char gives it as two characters.
TEST_F(ScreenFrame, GetKeyCodes) {
    press({"a", "Enter", "Alt+X", "Up", "Esc", "Backspace"});
    EXPECT_EQ(get_key(), 0x6100);
    EXPECT_EQ(get_key(), KEY_ENTER);
    EXPECT_EQ(get_key(), KEY_ALT_X);
    EXPECT_EQ(get_key(), KEY_UP);
    EXPECT_EQ(get_key(), KEY_ESC);
    EXPECT_EQ(get_key(), KEY_BACKSPACE);
}

// Each beep holds the program for its whole length: 100 ms and 500 ms move the clock by 600000
// microseconds.
TEST_F(ScreenFrame, BeepsLastTheirLengthsOnTheClock) {
    beep();
    beep_ok();
    EXPECT_EQ(tones(), (std::vector<platform::Tone>{{2400, 100}, {2400, 500}}));
    EXPECT_EQ(clock_.now_us(), 600000);
}

TEST(ScanLabels, NamedBytesAndTheRest) {
    EXPECT_STREQ(HostScan_Asc[0x1C], "(A)");
    EXPECT_STREQ(HostScan_Asc[0x5D], "(\\)");
    EXPECT_STREQ(HostScan_Asc[0xE0], "0E0");
    EXPECT_STREQ(HostScan_Asc[0xFF], "Prt");
    EXPECT_STREQ(HostScan_Asc[0x00], "x00");
    EXPECT_STREQ(HostScan_Asc[0x5F], "x5F");
    EXPECT_STREQ(HostScan_Asc[0xF0], "xF0");
    // Counts the labels that begin with a small x, the form of a byte without a name. Naming one
    // more byte lowers the total, and a name that itself began with x would be counted as unnamed.
    int unnamed = 0;
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(strlen(HostScan_Asc[static_cast<uint8_t>(b)]), 3u) << b;
        if (HostScan_Asc[static_cast<uint8_t>(b)][0] == 'x') ++unnamed;
    }
    EXPECT_EQ(unnamed, 157);
}

}  // namespace
