// SPDX-License-Identifier: GPL-3.0-or-later
// The help where the user is: each window's help box, the help screen (F1) over any window, and
// F10, which leaves every window as its own key does.
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "support/case_names.h"
#include "support/program_test.h"

namespace {

class HelpKeys : public ProgramTest {
  protected:
    // The help box's four lines (screen rows 20 to 23, inside its border) and its top border.
    static std::string help_box() {
        std::string text;
        for (int row = 20; row <= 23; ++row) text += text_at(9, row, 63) + "\n";
        return text;
    }
    static std::string help_border() { return text_at(8, 19, 65); }
    static std::string screen_text() {
        std::string text;
        for (int row = 1; row <= con::kRows; ++row) text += text_at(1, row, con::kColumns) + "\n";
        return text;
    }
};

struct BoxCase {
    const char* window;
    std::vector<const char*> open;  // the keys that open it from the key map
    std::vector<const char*> shown;
    std::vector<const char*> not_shown;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.window;
}

const BoxCase kBoxCases[] = {
    {"key map",
     {},
     {"Load  (ALT+L)", "ASCII-code(ALT+A)", "Write(ALT+W)", "QUIT  (ALT+X)", "QUIT      (F10)"},
     {"Return", "Delay"}},
    {"scan-code editor",
     {"Alt+N"},
     {"Capture (Esc)", "Delay     (ALT+D)", "Layer Sep (ALT+E)", "Ins/Ovl (Ins)", "Erase  (Bksp)",
      "Delete  (Del)", "Return(ALT+N)", "Return  (F10)"},
     {"ALT+W", "ALT+A", "ALT+L", "QUIT"}},
    {"ASCII editor",
     {"Alt+A"},
     {"CR    (Enter)", "Delay     (ALT+D)", "Layer Sep (ALT+E)", "Ins/Ovl (Ins)", "Return(ALT+A)",
      "Return  (F10)"},
     {"ALT+W", "ALT+N", "Capture", "QUIT"}},
    {"special-code editor",
     {"Alt+P"},
     {"Caps  (ALT+C)", "Num   (ALT+U)", "Scroll(ALT+O)", "MultShift (ALT+M)", "Return  (Esc)",
      "Return  (F10)"},
     {"ALT+W", "ALT+D", "Copy"}},
    {"options window",
     {"Alt+G"},
     {"Choose  (Up)", "Choose(Down)", "Change    (Space)", "Return  (Esc)", "Return  (F10)"},
     {"ALT+W", "ALT+C"}},
};

class HelpBoxOfEachWindow : public HelpKeys, public ::testing::WithParamInterface<BoxCase> {};

// Each window's box names its keys and nothing of the others, F1 on its border; leaving the
// window with F10 puts the key map's box back whole.
TEST_P(HelpBoxOfEachWindow, NamesTheKeysOfTheWindowInUse) {
    const BoxCase& c = GetParam();
    std::string key_map_box;
    press({"Right"});
    then([&key_map_box] { key_map_box = help_box(); });
    for (const char* key : c.open) press({key});
    then([&c] {
        std::string box = help_box();
        for (const char* entry : c.shown) EXPECT_NE(box.find(entry), std::string::npos) << entry;
        for (const char* entry : c.not_shown)
            EXPECT_EQ(box.find(entry), std::string::npos) << entry;
        EXPECT_NE(help_border().find(" All keys (F1) "), std::string::npos);
        EXPECT_EQ(attr_at(20, 21), WHITE_ON_BLUE);
    });
    if (!c.open.empty()) {
        press({"F10"});
        then([&key_map_box] { EXPECT_EQ(help_box(), key_map_box); });
    }
    quit(false);
    run_program();
}

INSTANTIATE_TEST_SUITE_P(Each, HelpBoxOfEachWindow, ::testing::ValuesIn(kBoxCases));

struct F10Case {
    std::vector<const char*> keys;  // ending with F10
    uint8_t kind;
    std::vector<uint8_t> content;  // of A0
    uint8_t sysctrl;
};

void PrintTo(const F10Case& c, std::ostream* os) {
    *os << key_names(c.keys);
}

// New keypad options: 0x03 0x0F; Space on the first item clears the beep bits.
const F10Case kF10Cases[] = {
    {{"Alt+N", "a", "Alt+D", "F10"}, SCAN_CODE, {0x1C, DELAY_CODE}, 0x03},
    {{"Alt+A", "a", "Alt+E", "F10"}, ASCII_CODE, {'a', LAYER_SEP}, 0x03},
    {{"Alt+P", "Alt+C", "F10"}, SPECIAL_CODE, {CAPS_LOCK_CODE}, 0x03},
    {{"Alt+G", "Space", "F10"}, NO_DEFINE, {}, 0x02},
};

class F10LeavesKeeping : public HelpKeys, public ::testing::WithParamInterface<F10Case> {};

// F10 ends each window as its own key does, keeping what was done, without a beep; the key map
// reads the next key.
TEST_P(F10LeavesKeeping, WhatTheWindowHolds) {
    const F10Case& c = GetParam();
    sysctrl = 0x03;
    for (const char* key : c.keys) press({key});
    then([] { EXPECT_EQ(status_line(), "Press 'ALT+X' to quit | Press Enter key to edit"); });
    run_until_keys_run_out();
    EXPECT_EQ(gKey[0][0].attr, c.kind);
    EXPECT_EQ(content_of(0, 0), c.content);
    EXPECT_EQ(sysctrl, c.sysctrl);
    EXPECT_TRUE(tones().empty());
}

INSTANTIATE_TEST_SUITE_P(Each, F10LeavesKeeping, ::testing::ValuesIn(kF10Cases));

TEST_F(HelpKeys, F10OnTheKeyMapQuitsAsAltXDoes) {
    press({"F10"});
    run_program();
}

TEST_F(HelpKeys, F10OnAChangedKeyMapAsksFirstAndNKeepsItOpen) {
    set_key(0, 0, ASCII_CODE, {'a'});
    press({"Alt+A", "b", "Alt+A", "F10"});
    then([] { EXPECT_EQ(status_line(), "Quit without saving? (Y/N)"); });
    press({"n"});
    then([] { EXPECT_EQ(status_line(), "Press 'ALT+X' to quit | Press Enter key to edit"); });
    run_until_keys_run_out();
    EXPECT_EQ(content_of(0, 0), (std::vector<uint8_t>{'a', 'b'}));
}

// The same screen, cell for cell and colour for colour, the same window, colour and cursor.
void expect_same_screen(const con::Screen& before, const con::Screen& after) {
    for (int row = 0; row < con::kRows; ++row)
        for (int col = 0; col < con::kColumns; ++col)
            ASSERT_EQ(before.cells[row][col], after.cells[row][col])
                << "row " << row + 1 << ", column " << col + 1;
    EXPECT_EQ(after.window.left, before.window.left);
    EXPECT_EQ(after.window.top, before.window.top);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.attr, before.attr);
    EXPECT_EQ(after.cursor_shape.start, before.cursor_shape.start);
}

struct HelpScreenCase {
    std::vector<const char*> open;  // the window F1 is pressed in
    const char* closing_key;
};

void PrintTo(const HelpScreenCase& c, std::ostream* os) {
    *os << key_names(c.open) << ", closed by " << c.closing_key;
}

const HelpScreenCase kHelpScreenCases[] = {
    {{}, "Space"},
    {{"Alt+N", "a"}, "Alt+N"},
    {{"Alt+A", "Ins"}, "Esc"},
    {{"Alt+P", "Alt+M"}, "F1"},
    {{"Alt+G", "Down"}, "Enter"},
};

class HelpScreen : public HelpKeys, public ::testing::WithParamInterface<HelpScreenCase> {};

// F1 in any window lists every window's keys; the key that closes it does nothing else, and the
// screen is as it was.
TEST_P(HelpScreen, ListsEveryWindowsKeysAndAnyKeyPutsTheScreenBack) {
    const HelpScreenCase& c = GetParam();
    for (const char* key : c.open) press({key});
    con::Screen before{};
    then([&before] { before = con::screen(); });
    press({"F1"});
    then([] {
        std::string text = screen_text();
        for (const char* title : {"Key map", "Scan-code editor", "ASCII editor",
                                  "Both line editors", "Special-code editor", "Options window"})
            EXPECT_NE(text.find(title), std::string::npos) << title;
        for (const char* line :
             {"Alt+L     load a file", "F10       quit, as Alt+X", "Esc       capture a key",
              "Alt+D     store a delay", "Alt+E     layer separator", "F10       done, keep it",
              "Alt+U     Num Lock", "Space     switch YES/NO", "F1        this screen"})
            EXPECT_NE(text.find(line), std::string::npos) << line;
        EXPECT_EQ(status_line(), "Press any key to close the help");
    });
    press({c.closing_key});
    then([&before] { expect_same_screen(before, con::screen()); });
    run_until_keys_run_out();
    EXPECT_TRUE(tones().empty());
}

INSTANTIATE_TEST_SUITE_P(Each, HelpScreen, ::testing::ValuesIn(kHelpScreenCases));

}  // namespace
