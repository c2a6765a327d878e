#include <string>
#include <vector>

#include "core/keymap.h"
#include "platform/console.h"
#include "support/program_test.h"

namespace {

class Navigator : public ProgramTest {
  protected:
    // The label on the content panel's border names the current key.
    static std::string panel_label() { return text_at(10, 16, 2); }
    static std::string panel_heading(int length) { return text_at(10, 16, length); }
    static std::string panel_content(int length) { return text_at(10, 17, length); }
    static uint8_t cell_colour(int row, int col) {
        return attr_at(gKey[row][col].pos[0], gKey[row][col].pos[1] + 1);
    }
};

TEST_F(Navigator, MovesWrapAroundAndSkipTheCellWithoutALabel) {
    struct Case {
        std::vector<const char*> keys;
        const char* label;
    } cases[] = {
        {{"Right"}, "B0"},
        {{"Left"}, "K0"},           // left from column 0 wraps to 10
        {{"Left", "Right"}, "A0"},  // right from column 10 wraps to 0
        {{"Up"}, "A5"},             // up from row 0 wraps to row 5
        {{"Right", "Right", "Right", "Up"}, "D5"},
        {{"Left", "Up"}, "K4"},           // up from K0 skips K5
        {{"Left", "Up", "Down"}, "K0"},   // down from K4 skips K5
        {{"Up", "Left"}, "J5"},           // left from A5 skips K5
        {{"Up", "Left", "Right"}, "A5"},  // right from J5 skips K5
        {{"Down", "Down", "Down", "Down", "Down", "Down"}, "A0"},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const char* key : c.keys) press({key});
        run_until_keys_run_out();
        EXPECT_EQ(panel_label(), c.label) << c.keys.size() << " keys to " << c.label;
        int row = c.label[1] - '0';
        int col = c.label[0] - 'A';
        EXPECT_EQ(cell_colour(row, col), 0x9B) << c.label;
        EXPECT_EQ(con::cursor_screen_x(), gKey[row][col].pos[0]) << c.label;
        EXPECT_EQ(con::cursor_screen_y(), gKey[row][col].pos[1] + 1) << c.label;
        TearDown();
    }
}

TEST_F(Navigator, TheCellLeftBehindIsRedrawnPlain) {
    set_key(0, 1, SCAN_CODE, {0x1C});
    press({"Right"});
    then([] {
        EXPECT_EQ(cell_colour(0, 0), 0x1B);
        EXPECT_EQ(cell_colour(0, 1), 0x9F);
    });
    press({"Right"});
    then([] { EXPECT_EQ(cell_colour(0, 1), 0x1F); });
    press({"Alt+X"});
    run_program();
}

TEST_F(Navigator, UnknownKeysBeepAndF1DoesNot) {
    press({"F1"});
    run_until_keys_run_out();
    EXPECT_TRUE(tones().empty());
    for (const char* key : {"Alt+D", "Alt+E", "q", "Tab"}) {
        SetUp();
        press({key});
        run_until_keys_run_out();
        EXPECT_EQ(tones(), (std::vector<platform::Tone>{{2400, 100}})) << key;
        EXPECT_EQ(panel_label(), "A0") << key;
        TearDown();
    }
}

TEST_F(Navigator, DelClearsTheContentAndGivesItsBytesBack) {
    std::vector<uint8_t> twelve(12, 0x1C);
    set_key(0, 0, SCAN_CODE, twelve);
    set_key(0, 1, SPECIAL_CODE, {NUM_LOCK_CODE});
    press({"Del"});
    then([] {
        EXPECT_EQ(memory_counter(), 3457 + 12);
        EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);
        EXPECT_EQ(gKey[0][0].keyvalue[0], 0);
        EXPECT_EQ(panel_heading(14), "A0 (No define)");
        EXPECT_EQ(cell_colour(0, 0), 0x9B);
    });
    press({"Right"});
    then([] { EXPECT_EQ(cell_colour(0, 0), 0x1B); });
    press({"Del"});  // a special code gives 1 back
    then([] { EXPECT_EQ(memory_counter(), 3457 + 12 + 1); });
    press({"Right", "Del"});  // an empty key nothing
    then([] { EXPECT_EQ(memory_counter(), 3457 + 12 + 1); });
    press({"Alt+X"});
    run_program();
}

TEST_F(Navigator, CopyAndPasteCarryKindAndContentAndCountTheDifference) {
    std::vector<uint8_t> ten = {0x1C, 0x32, 0x21, 0x23, 0x24, 0x2B, 0x34, 0x33, 0x43, 0x3B};
    set_key(0, 0, SCAN_CODE, ten);
    set_key(0, 1, ASCII_CODE, {'a', 'b', 'c', 'd'});
    press({"Alt+C", "Right", "Alt+V"});
    then([&] {
        EXPECT_EQ(gKey[0][1].attr, SCAN_CODE);
        EXPECT_EQ(content_of(0, 1), ten);
        EXPECT_EQ(memory_counter(), 3457 - 6);
        EXPECT_EQ(panel_heading(14), "B0 (Scan code)");
        EXPECT_EQ(panel_content(16), "(A) (B) (C) (D) ");
        EXPECT_EQ(cell_colour(0, 1), 0x9F);
        EXPECT_EQ(content_of(0, 0), ten);  // copying leaves the source as it was
    });
    press({"Right", "Alt+V", "Alt+V"});  // the clipboard pastes again, also twice on one key
    then([&] {
        EXPECT_EQ(content_of(0, 2), ten);
        EXPECT_EQ(memory_counter(), 3457 - 6 - 10);
    });
    press({"Alt+X"});
    run_program();
}

TEST_F(Navigator, PasteMayDriveTheCounterBelowZero) {
    std::vector<uint8_t> long_content(200, 'x');
    set_key(0, 0, ASCII_CODE, long_content);
    press({"Alt+C"});
    for (int i = 0; i < 18; ++i) press({i % 11 == 0 ? "Down" : "Right", "Alt+V"});  // 18 keys
    run_until_keys_run_out();
    EXPECT_EQ(memory_counter(), 3457 - 18 * 200);
    EXPECT_EQ(text_at(24, 2, 5), "-143 ");
}

TEST_F(Navigator, PasteBeforeAnyCopyBeepsAndChangesNothing) {
    set_key(0, 0, ASCII_CODE, {'a'});
    press({"Alt+V"});
    run_until_keys_run_out();
    EXPECT_EQ(tones(), (std::vector<platform::Tone>{{2400, 100}}));
    EXPECT_EQ(content_of(0, 0), (std::vector<uint8_t>{'a'}));
    EXPECT_EQ(gKey[0][0].attr, ASCII_CODE);
    EXPECT_EQ(memory_counter(), 3457);
}

TEST_F(Navigator, PanelShowsEachKindWithinItsLimits) {
    std::vector<uint8_t> scan20(20, 0x1C);
    for (int i = 15; i < 20; ++i) scan20[static_cast<size_t>(i)] = 0x32;
    std::vector<uint8_t> ascii100(100, 'a');
    for (int i = 60; i < 100; ++i) ascii100[static_cast<size_t>(i)] = 'b';
    set_key(0, 0, SCAN_CODE, scan20);
    set_key(0, 1, ASCII_CODE, ascii100);
    set_key(0, 2, SPECIAL_CODE, {NUM_LOCK_CODE});
    set_key(0, 3, SPECIAL_CODE, {3});
    set_key(0, 4, ASCII_CODE, {'o', 'k', 13, 7, 8, 10, '!'});
    set_key(0, 5, 9, {'z'});  // a kind outside 0 to 3 shows no kind text and no content

    std::string fifteen_a;
    for (int i = 0; i < 15; ++i) fifteen_a += "(A) ";
    struct Case {
        std::string heading;
        std::string content;
    } cases[] = {
        {"A0 (Scan code)", fifteen_a + " "},
        {"B0 (ASCII code)", std::string(60, 'a') + " "},
        {"C0 (Special code)", "Num.   "},
        {"D0 (Special code)", "<M3>   "},
        {"E0 (ASCII code)", "ok\x1B\x07\x08\x0A! "},  // Enter as the left arrow, no control acts
        {"F0\xCD\xCD", std::string(7, ' ')},
    };
    for (const Case& c : cases) {
        then([&c] {
            EXPECT_EQ(panel_heading(static_cast<int>(c.heading.size())), c.heading);
            EXPECT_EQ(panel_content(static_cast<int>(c.content.size())), c.content) << c.heading;
            EXPECT_EQ(attr_at(10, 17), c.content[0] == ' ' ? 0x38 : 0x39) << c.heading;
        });
        press({"Right"});
    }
    press({"Alt+X"});
    run_program();
}

TEST_F(Navigator, OnlyTheContentBeforeTheFirstZeroCounts) {
    set_key(0, 0, ASCII_CODE, {'a', 'b', 0, 'o', 'l', 'd'});
    press({"Del"});
    run_until_keys_run_out();
    EXPECT_EQ(memory_counter(), 3459);
}

TEST_F(Navigator, AClickMakesAKeyCurrentAndADoubleClickOpensItsEditor) {
    set_key(0, 8, SCAN_CODE, {0x1C});
    // B0's label stands at screen columns 23 and 24 of row 5; I0's at 50 and 51.
    press({"Click:24,5"});
    then([] { EXPECT_EQ(panel_label(), "B0"); });
    press({"Click:1,1", "Click:22,5"});  // beside any label: nothing, and no beep
    then([] { EXPECT_EQ(panel_label(), "B0"); });
    press({"Click:50,5", "DoubleClick:50,5"});
    then([] {
        EXPECT_EQ(status_line().substr(0, 19), "Edit scan code mode");
        EXPECT_EQ(panel_label(), "I0");
    });
    // Editors take no clicks: the key typed goes to I0.
    press({"Click:23,5", "a", "Alt+N"});
    press({"Alt+X"});
    run_program();
    EXPECT_TRUE(tones().empty());
    EXPECT_EQ(content_of(0, 8), (std::vector<uint8_t>{0x1C, 0x1C}));
}

}  // namespace
