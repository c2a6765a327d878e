// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "editor_fixture.h"
#include "screen/colours.h"
#include "support/case_names.h"

namespace {

using ConfigWindow = EditorTest;

// One run of the config window: the option bytes loaded, the keys pressed between Alt+G and Esc,
// and the bytes and beep count expected afterwards. Item n toggles bit n of sysctrl; no item
// changes mcrctrl, which only loses its upper four bits.
struct ItemCase {
    uint8_t sysctrl, mcrctrl;
    std::vector<const char*> keys;
    uint8_t sysctrl_after, mcrctrl_after;
    int beeps;
};

// Names the case in test names and failure messages.
void PrintTo(const ItemCase& c, std::ostream* os) {
    *os << "options " << std::hex << int(c.sysctrl) << " " << int(c.mcrctrl) << ", "
        << key_names(c.keys);
}

// In the row with seven keys, 0x03 loses bit 1 (0x01), gains bit 2 (0x05), then two Ups return to
// item 0, and switching that off clears bit 2 as well, giving 0x00. The first row toggles nothing,
// yet 0xFB & 0x07 gives 0x03 and 0xF5 & 0x0F gives 0x05.
const ItemCase kItemCases[] = {
    {0xFB, 0xF5, {}, 0x03, 0x05, 0},  // only the seven known bits survive
    {0x03, 0x0F, {"Space"}, 0x02, 0x0F, 0},
    {0x03, 0x0F, {"Space", "Space"}, 0x03, 0x0F, 0},
    {0x03, 0x0F, {"Down", "Down", "Space"}, 0x07, 0x0F, 0},
    {0x02, 0x0F, {"Down", "Down", "Space"}, 0x02, 0x0F, 0},  // item 2 needs item 0
    {0x07, 0x0F, {"Space"}, 0x02, 0x0F, 0},                  // item 0 off takes item 2 along
    {0x03, 0x0F, {"Down", "Space", "Down", "Space", "Up", "Up", "Space"}, 0x00, 0x0F, 0},
    // a loaded sysctrl may hold item 2 without item 0
    {0x04, 0x0A, {}, 0x04, 0x0A, 0},
    {0x04, 0x0F, {"Down", "Space"}, 0x02, 0x0F, 0},
    {0x04, 0x0F, {"Down", "Down", "Space"}, 0x00, 0x0F, 0},
    {0x04, 0x0F, {"Space"}, 0x05, 0x0F, 0},
    // no wrap and no beep at either end
    {0x03, 0x0F, {"Up", "Down", "Down", "Down", "Space"}, 0x07, 0x0F, 0},
    {0x03, 0x0F, {"a", "Enter", "Alt+G", "Right"}, 0x03, 0x0F, 4},
};

// The base is already a test fixture, so only the parameter half is mixed in; TestWithParam would
// bring a second ::testing::Test.
class ConfigWindowItems : public ConfigWindow, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ConfigWindowItems, ItemRulesAndTheBitsCarriedThrough) {
    const ItemCase& c = GetParam();
    sysctrl = c.sysctrl;
    mcrctrl = c.mcrctrl;
    press({"Alt+G"});
    for (const char* key : c.keys) press({key});
    press({"Esc"});
    // Judged by the bytes, not the keys: Space twice ends unchanged, while the first row counts as
    // changed without a toggle.
    quit(c.sysctrl_after != c.sysctrl || c.mcrctrl_after != c.mcrctrl);
    run_program();
    std::string keys;
    for (const char* key : c.keys) keys += std::string(key) + " ";
    EXPECT_EQ(sysctrl, c.sysctrl_after) << "from " << int{c.sysctrl} << ": " << keys;
    EXPECT_EQ(mcrctrl, c.mcrctrl_after) << "from " << int{c.mcrctrl} << ": " << keys;
    EXPECT_EQ(beeps(), c.beeps) << keys;
}

INSTANTIATE_TEST_SUITE_P(Each, ConfigWindowItems, ::testing::ValuesIn(kItemCases));

TEST_F(ConfigWindow, TheBoxOverThePanelAndWhatClosingLeaves) {
    set_key(0, 0, ASCII_CODE, {'x'});
    press({"Alt+G"});
    // These checks take their turn among the queued keys, so they see the screen while the window
    // is open.
    then([] {
        EXPECT_EQ(status_line(),
                  "Config  | Press Esc key to return | Press Spacebar key to change");
        EXPECT_EQ(attr_at(20, 5), WHITE_ON_BLUE);  // the current key drawn plainly
        // Code page 437 double-line corners at columns 8 and 72, rows 13 and 18, which leaves 63
        // columns inside, starting at 9.
        EXPECT_EQ(char_at(8, 13), 0xC9);
        EXPECT_EQ(char_at(72, 13), 0xBB);
        EXPECT_EQ(char_at(8, 18), 0xC8);
        EXPECT_EQ(char_at(72, 18), 0xBC);
        EXPECT_EQ(attr_at(8, 13), WHITE_ON_BLUE);
        EXPECT_EQ(text_at(10, 13, 8), " Config ");
        EXPECT_EQ(attr_at(10, 13), LIGHT_CYAN_ON_BLUE);
        EXPECT_EQ(text_at(9, 14, 63), std::string(63, ' '));
        EXPECT_EQ(text_at(9, 15, 21), " Beep enable:     YES");
        EXPECT_EQ(text_at(9, 16, 21), " Send break_code: YES");
        EXPECT_EQ(text_at(9, 17, 21), " Beep (nop key):  NO ");
        EXPECT_EQ(attr_at(9, 15), LIGHT_CYAN_ON_BLUE);
        EXPECT_EQ(attr_at(27, 15), BLINKING_WHITE_ON_BLUE);  // the selected item blinks
        EXPECT_EQ(attr_at(27, 16), WHITE_ON_BLUE);
        EXPECT_EQ(attr_at(27, 17), WHITE_ON_BLUE);
        EXPECT_EQ(text_at(32, 15, 36), " Note: This setting will be effected");
        EXPECT_EQ(text_at(32, 16, 33), "       only after re-plug in the ");
        EXPECT_EQ(text_at(32, 17, 26), "       keyboard connector.");
        EXPECT_EQ(attr_at(33, 15), BLINKING_RED_ON_BLUE);
        EXPECT_EQ(text_at(10, 16, 2), "Se");  // the panel's label is gone under the box
        // The cursor sits on the first letter of the selected value: text starting at column 9
        // plus 18 characters gives 27.
        EXPECT_EQ(con::cursor_screen_x(), 27);
        EXPECT_EQ(con::cursor_screen_y(), 15);
    });
    press({"Down", "Down"});
    then([] {
        EXPECT_EQ(attr_at(27, 15), WHITE_ON_BLUE);
        EXPECT_EQ(attr_at(27, 17), BLINKING_WHITE_ON_BLUE);
        EXPECT_EQ(con::cursor_screen_y(), 17);
    });
    press({"Esc"});
    // No quit is queued, so the checks below read the screen as Esc left it.
    run_until_keys_run_out();
    // The box's columns 8 to 72 are blank again on these rows; row 16 is checked apart because the
    // panel's label returns there.
    for (int row = 13; row <= 15; ++row) {
        EXPECT_EQ(text_at(8, row, 65), std::string(65, ' ')) << row;
        EXPECT_EQ(attr_at(8, row), LIGHT_CYAN_ON_BLUE) << row;
        EXPECT_EQ(attr_at(72, row), LIGHT_CYAN_ON_BLUE) << row;
    }
    EXPECT_EQ(text_at(10, 16, 15), "A0 (ASCII code)");
    EXPECT_EQ(panel_content(2), "x ");
    EXPECT_EQ(status_line(), "Press 'ALT+X' to quit | Press Enter key to edit");
    EXPECT_EQ(con::cursor_screen_x(), 20);
    EXPECT_EQ(con::cursor_screen_y(), 5);
    EXPECT_EQ(attr_at(20, 5), BLINKING_BLUE_ON_LIGHT_GREY);
}

}  // namespace
