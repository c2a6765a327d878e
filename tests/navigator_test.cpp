// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal_keys.h"
#include "screen/colours.h"
#include "support/case_names.h"
#include "support/program_test.h"
#include "support/sim_keypad.h"
#include "support/temp_dir.h"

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

struct MoveCase {
    std::vector<const char*> keys;
    const char* label;
};

// Names the case in test names and failure messages.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << key_names(c.keys);
}

const MoveCase kMoveCases[] = {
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

class NavigatorMoves : public Navigator, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(NavigatorMoves, MovesWrapAroundAndSkipTheCellWithoutALabel) {
    const MoveCase& c = GetParam();
    for (const char* key : c.keys) press({key});
    run_until_keys_run_out();
    EXPECT_EQ(panel_label(), c.label) << c.keys.size() << " keys to " << c.label;
    int row = c.label[1] - '0';
    int col = c.label[0] - 'A';
    EXPECT_EQ(cell_colour(row, col), BLINKING_BLUE_ON_CYAN) << c.label;
    EXPECT_EQ(con::cursor_screen_x(), gKey[row][col].pos[0]) << c.label;
    EXPECT_EQ(con::cursor_screen_y(), gKey[row][col].pos[1] + 1) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Each, NavigatorMoves, ::testing::ValuesIn(kMoveCases));

TEST_F(Navigator, TheCellLeftBehindIsRedrawnPlain) {
    set_key(0, 1, SCAN_CODE, {0x1C});
    press({"Right"});
    then([] {
        EXPECT_EQ(cell_colour(0, 0), LIGHT_CYAN_ON_BLUE);
        EXPECT_EQ(cell_colour(0, 1), BLINKING_BLUE_ON_LIGHT_GREY);
        // Marked by more than blink: reversed, and a triangle behind the label.
        EXPECT_EQ(text_at(20, 5, 6), "A0 B0\x11");
        EXPECT_EQ(attr_at(25, 5), BLINKING_BLUE_ON_LIGHT_GREY);
        EXPECT_EQ(attr_at(22, 5), LIGHT_CYAN_ON_BLUE);
    });
    press({"Right"});
    then([] { EXPECT_EQ(cell_colour(0, 1), WHITE_ON_BLUE); });
    press({"Alt+X"});
    run_program();
}

TEST_F(Navigator, F1DoesNotBeep) {
    press({"F1"});
    run_until_keys_run_out();
    EXPECT_TRUE(tones().empty());
}

class NavigatorUnknownKeys : public Navigator, public ::testing::WithParamInterface<const char*> {};

TEST_P(NavigatorUnknownKeys, BeepAndLeaveTheCurrentKey) {
    const char* key = GetParam();
    press({key});
    run_until_keys_run_out();
    EXPECT_EQ(tones(), (std::vector<platform::Tone>{{2400, 100}})) << key;
    EXPECT_EQ(panel_label(), "A0") << key;
}

INSTANTIATE_TEST_SUITE_P(Each, NavigatorUnknownKeys,
                         ::testing::Values("Alt+D", "Alt+E", "q", "Tab"));

// On the key map Esc means nothing: Esc and then a letter are Alt with it (a VT220 has no Alt
// key), Esc and a letter with a pause between them only the letter.
TEST_F(Navigator, EscThenALetterIsAltWithItUnlessAPauseComesBetween) {
    press({"Esc"});
    keys_.add_pause();
    press({"x", "Esc", "Right"});
    then([] { EXPECT_EQ(panel_label(), "B0"); });
    press({"Esc", "x"});
    run_program();
}

// A terminal that sends Meta as bit 7 in UTF-8 (xterm's defaults under a multiplexer) makes
// Alt+a the character 0xE1, CP437 0xA0: the navigator, which takes no text, reads it as Alt+A.
// Having seen that, the editor it opens takes it as its own Alt+A too, and keeps a Meta character
// that is none of its commands (Meta+i, 0xE9, CP437 0x82) as typed.
TEST_F(Navigator, MetaAsBitSevenReadsAsAltHereAndThenAsTheEditorsAltCommands) {
    auto from_terminal = [](const std::string& bytes) {
        platform::KeyDecoder decoder(true);
        std::vector<uint8_t> input(bytes.begin(), bytes.end());
        platform::KeyDecoder::Decoded d = decoder.decode(input, false);
        EXPECT_EQ(d.result, platform::KeyDecoder::Result::kKey);
        return d.key;
    };
    platform::KeyEvent meta_a = from_terminal("\xc3\xa1");
    platform::KeyEvent meta_i = from_terminal("\xc3\xa9");
    platform::KeyEvent meta_x = from_terminal("\xc3\x98");  // Ø, no glyph: the Alt+X alone
    keys_.add_key(meta_a);
    press({"b"});
    keys_.add_key(meta_i);
    keys_.add_key(meta_a);
    then([] {
        EXPECT_EQ(content_of(0, 0), (std::vector<uint8_t>{'b', 0x82}));
        EXPECT_EQ(gKey[0][0].attr, ASCII_CODE);
    });
    keys_.add_key(meta_x);
    press({"y"});  // the map changed: quit without saving
    run_program();
}

TEST_F(Navigator, DelClearsTheContentAndGivesItsBytesBack) {
    std::vector<uint8_t> twelve(12, 0x1C);
    set_key(0, 0, SCAN_CODE, twelve);
    set_key(0, 1, SPECIAL_CODE, {NUM_LOCK_CODE});
    then([] { EXPECT_EQ(memory_counter(), 3457 - 12 - 1); });  // both counted from the start
    press({"Del"});
    then([] {
        EXPECT_EQ(memory_counter(), 3457 - 1);
        EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);
        EXPECT_EQ(gKey[0][0].keyvalue[0], 0);
        EXPECT_EQ(panel_heading(14), "A0 (No define)");
        EXPECT_EQ(cell_colour(0, 0), BLINKING_BLUE_ON_CYAN);
    });
    press({"Right"});
    then([] { EXPECT_EQ(cell_colour(0, 0), LIGHT_CYAN_ON_BLUE); });
    press({"Del"});  // a special code gives 1 back
    then([] { EXPECT_EQ(memory_counter(), 3457); });
    press({"Right", "Del"});  // an empty key nothing
    then([] { EXPECT_EQ(memory_counter(), 3457); });
    quit(true);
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
        EXPECT_EQ(memory_counter(), 3457 - 14 - 6);
        EXPECT_EQ(panel_heading(14), "B0 (Scan code)");
        EXPECT_EQ(panel_content(16), "(A) (B) (C) (D) ");
        EXPECT_EQ(cell_colour(0, 1), BLINKING_BLUE_ON_LIGHT_GREY);
        EXPECT_EQ(content_of(0, 0), ten);  // copying leaves the source as it was
    });
    press({"Right", "Alt+V", "Alt+V"});  // the clipboard pastes again, also twice on one key
    then([&] {
        EXPECT_EQ(content_of(0, 2), ten);
        EXPECT_EQ(memory_counter(), 3457 - 14 - 6 - 10);
    });
    quit(true);
    run_program();
}

TEST_F(Navigator, PasteMayDriveTheCounterBelowZero) {
    std::vector<uint8_t> long_content(200, 'x');
    set_key(0, 0, ASCII_CODE, long_content);
    press({"Alt+C"});
    for (int i = 0; i < 18; ++i) press({i % 11 == 0 ? "Down" : "Right", "Alt+V"});  // 18 keys
    run_until_keys_run_out();
    EXPECT_EQ(memory_counter(), 3457 - 19 * 200);  // the copied key and the 18
    EXPECT_EQ(text_at(24, 2, 5), "-343 ");
}

TEST_F(Navigator, PasteBeforeAnyCopyBeepsAndChangesNothing) {
    set_key(0, 0, ASCII_CODE, {'a'});
    press({"Alt+V"});
    run_until_keys_run_out();
    EXPECT_EQ(tones(), (std::vector<platform::Tone>{{2400, 100}}));
    EXPECT_EQ(content_of(0, 0), (std::vector<uint8_t>{'a'}));
    EXPECT_EQ(gKey[0][0].attr, ASCII_CODE);
    EXPECT_EQ(memory_counter(), 3456);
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
            EXPECT_EQ(attr_at(10, 17), c.content[0] == ' ' ? DARK_GREY_ON_CYAN : LIGHT_BLUE_ON_CYAN)
                << c.heading;
        });
        press({"Right"});
    }
    press({"Alt+X"});
    run_program();
}

TEST_F(Navigator, OnlyTheContentBeforeTheFirstZeroCounts) {
    set_key(0, 0, ASCII_CODE, {'a', 'b', 0, 'o', 'l', 'd'});
    then([] { EXPECT_EQ(memory_counter(), 3455); });
    press({"Del"});
    run_until_keys_run_out();
    EXPECT_EQ(memory_counter(), 3457);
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
    quit(true);
    run_program();
    EXPECT_TRUE(tones().empty());
    EXPECT_EQ(content_of(0, 8), (std::vector<uint8_t>{0x1C, 0x1C}));
}

}  // namespace

namespace {

// Alt+X asks only when the key map differs from what was last saved, loaded, written or read
// out; undoing back to it is no change.
struct QuitCase {
    std::vector<const char*> keys;  // on A0, which holds (A)
    bool asks;
};

// Names the case in test names and failure messages.
void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << key_names(c.keys);
}

const QuitCase kQuitCases[] = {
    {{}, false},
    {{"Del"}, true},
    {{"Del", "Ctrl+Z"}, false},
    {{"Alt+G", "Space", "Esc"}, true},                  // an option byte
    {{"Del", "Alt+S", "m", "Enter", "x", "x"}, false},  // the outcome, then where the file went
    {{"Del", "Alt+S", "Esc"}, true},
    {{"Alt+S", "m", "Enter", "x", "x", "Del", "Alt+L", "m", "Enter", "x"}, false},
    {{"Del", "Alt+L", "q", "Enter", "x"}, true},  // no file q
    {{"Del", "Alt+W", "y", "x"}, false},
    {{"Del", "Alt+W", "n"}, true},
    {{"Del", "Alt+R", "y", "x"}, false},
};

class NavigatorQuit : public Navigator, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(NavigatorQuit, QuitAsksOnlyWhenChangesWouldBeLost) {
    const QuitCase& c = GetParam();
    std::string keys;
    for (const char* key : c.keys) keys += std::string(key) + " ";
    SCOPED_TRACE(keys);
    WorkingTempDir dir;
    SimKeypad keypad;
    set_key(0, 0, SCAN_CODE, {0x1C});
    for (const char* key : c.keys) press({key});
    quit(c.asks);
    run_program();
}

INSTANTIATE_TEST_SUITE_P(Each, NavigatorQuit, ::testing::ValuesIn(kQuitCases));

TEST_F(Navigator, NoAtTheQuitQuestionKeepsTheProgramAndTheChange) {
    set_key(0, 0, SCAN_CODE, {0x1C});
    press({"Del", "Alt+X"});
    then([] { EXPECT_EQ(status_line(), "Quit without saving? (Y/N)"); });
    press({"x", "n"});  // only Y or N answers
    then([] {
        EXPECT_EQ(status_line(), "Press 'ALT+X' to quit | Press Enter key to edit");
        EXPECT_EQ(content_of(0, 0), std::vector<uint8_t>{});
    });
    press({"Ctrl+Z"});
    press({"Alt+X"});  // back as it started: nothing to lose
    run_program();
    EXPECT_EQ(content_of(0, 0), std::vector<uint8_t>{0x1C});
}

}  // namespace
