#include <cstring>
#include <string>
#include <vector>

#include "core/keymap.h"
#include "core/labels.h"
#include "core/panel.h"
#include "platform/console.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/windows.h"
#include "support/program_test.h"

namespace {

class ScreenFrame : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        create_screen_windows();
    }
};

TEST_F(ScreenFrame, StatusLineReturnsToTheNamedWindowWithTheCursorWhereItWas) {
    set_active_window(main_win_handler);
    con::goto_xy(12, 7);
    set_status_bar("Program ...", main_win_handler);
    EXPECT_EQ(status_line(), "Program ...");
    EXPECT_EQ(attr_at(1, 25), 0x2F);
    EXPECT_EQ(attr_at(80, 25), 0x2F);
    EXPECT_EQ(con::screen().attr, 0x1B);
    EXPECT_EQ(con::cursor_screen_x(), 12);
    EXPECT_EQ(con::cursor_screen_y(), 8);

    // The noted position is counted anew in the window returned to.
    con::set_window(10, 14, 70, 14);
    con::goto_xy(5, 1);
    set_status_bar("x", main_win_handler);
    EXPECT_EQ(con::cursor_screen_x(), 5);
    EXPECT_EQ(con::cursor_screen_y(), 2);
}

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
        press({"z"});
        EXPECT_EQ(ask_yes_no("Write to keyboard? Y/N", main_win_handler), c.yes) << c.keys[0];
        EXPECT_EQ(status_line(), "Write to keyboard? Y/N");
        EXPECT_EQ(con::screen().attr, 0x1B);
        EXPECT_EQ(con::read_char(), 'z') << "the key after the answer stays for the next read";
    }
}

TEST_F(ScreenFrame, CounterShowsNegativeValuesWithTheirSign) {
    show_main_counter(-12, main_win_handler);
    EXPECT_EQ(text_at(1, 2, 27), "Keyboard memory left : -12 ");
    EXPECT_EQ(attr_at(40, 2), 0x2F);
    EXPECT_EQ(max_memory_value, 3457);
    EXPECT_EQ(left_memory_value, 3457);
}

TEST_F(ScreenFrame, BorderOfThreeRowsHasOnlyItsSidesInTheMiddle) {
    set_active_window(main_win_handler);
    create_border_window(8, 15, 65, 3);
    EXPECT_EQ(text_at(8, 16, 3), "\xC9\xCD\xCD");
    EXPECT_EQ(text_at(70, 16, 3), "\xCD\xCD\xBB");
    EXPECT_EQ(text_at(8, 17, 65), "\xBA" + std::string(63, ' ') + "\xBA");
    EXPECT_EQ(text_at(8, 18, 2), "\xC8\xCD");
    EXPECT_EQ(text_at(72, 18, 1), "\xBC");
    EXPECT_EQ(attr_at(8, 17), 0x1F);
    EXPECT_EQ(attr_at(9, 17), 0x1B);
}

TEST_F(ScreenFrame, GetKeyCodes) {
    press({"a", "Enter", "Alt+X", "Up", "Esc", "Backspace"});
    EXPECT_EQ(get_key(), 0x6100);
    EXPECT_EQ(get_key(), KEY_ENTER);
    EXPECT_EQ(get_key(), KEY_ALT_X);
    EXPECT_EQ(get_key(), KEY_UP);
    EXPECT_EQ(get_key(), KEY_ESC);
    EXPECT_EQ(get_key(), KEY_BACKSPACE);
}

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
    int unnamed = 0;
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(strlen(HostScan_Asc[static_cast<uint8_t>(b)]), 3u) << b;
        if (HostScan_Asc[static_cast<uint8_t>(b)][0] == 'x') ++unnamed;
    }
    EXPECT_EQ(unnamed, 157);
}

}  // namespace
