// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "editor_fixture.h"

namespace {

using AsciiEditor = EditorTest;

TEST_F(AsciiEditor, TypedLettersAndEnterAreStoredAndEnterShowsAsTheLeftArrow) {
    press({"Alt+A", "H", "e", "l", "l", "o", "Enter"});
    then([] {
        EXPECT_EQ(edit_line(), "Hello\x1B");
        EXPECT_EQ(edit_column(), 7);
        EXPECT_EQ(memory_counter(), 3451);
    });
    // This second Alt+A leaves the editor. Enter is then in the content as 13, though the screen
    // draws it as 0x1B.
    press({"Alt+A"});
    run_until_keys_run_out();
    EXPECT_EQ(content_of(0, 0), (std::vector<uint8_t>{'H', 'e', 'l', 'l', 'o', 13}));
    EXPECT_EQ(text_at(10, 16, 15), "A0 (ASCII code)");
    EXPECT_EQ(panel_content(7), "Hello\x1B ");
}

struct CharacterCase {
    const char* key;
    std::vector<uint8_t> stored;
    int beeps;
};

// Names the case in test names and failure messages.
void PrintTo(const CharacterCase& c, std::ostream* os) {
    *os << c.key;
}

const CharacterCase kCharacterCases[] = {
    {"a", {'a'}, 0},       {"A", {'A'}, 0},
    {"Space", {' '}, 0},   {"~", {'~'}, 0},
    {"Ctrl+]", {0x1D}, 0}, {"0x81", {0x81}, 0},
    {"0xF9", {0xF9}, 0},   {"0xE2", {0xE2}, 0},
    {"Alt+D", {0xE3}, 0},  {"Alt+E", {0xE2}, 0},
    {"Tab", {}, 0},        {"Ctrl+A", {}, 0},
    {"Ctrl+Z", {}, 0},     {"Ctrl+Backspace", {}, 0},
    {"0x80", {}, 0},       {"Esc", {}, 0},
    {"Alt+N", {}, 0},      {"Alt+X", {}, 0},
    {"0xFA", {}, 1},       {"0xFF", {}, 1},  // these cannot travel in a key map image
};

class AsciiEditorCharacters : public AsciiEditor,
                              public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(AsciiEditorCharacters, WhichCharactersAreStored) {
    const CharacterCase& c = GetParam();
    press({"Alt+A", c.key, "Alt+A"});
    // True just when the case leaves something stored: 'a' gives true, Tab false.
    quit(!c.stored.empty());
    run_program();
    EXPECT_EQ(content_of(0, 0), c.stored) << c.key;
    EXPECT_EQ(beeps(), c.beeps) << c.key;
}

INSTANTIATE_TEST_SUITE_P(Each, AsciiEditorCharacters, ::testing::ValuesIn(kCharacterCases));

// A terminal without an Alt key: Esc and then a letter are Alt with it, however the two are typed
// apart, but not after a longer pause; Esc alone still stores nothing, and Esc before a key that
// is no letter leaves that key as it is.
TEST_F(AsciiEditor, EscThenALetterIsAltWithItUnlessAPauseComesBetween) {
    press({"Alt+A", "x", "Esc", "d", "Esc", "e", "Esc", "Esc", "Space", "Esc"});
    keys_.add_pause();
    press({"a", "Esc", "A"});
    quit(true);
    run_program();
    EXPECT_EQ(content_of(0, 0), (std::vector<uint8_t>{'x', DELAY_CODE, LAYER_SEP, ' ', 'a'}));
    EXPECT_EQ(beeps(), 0);
}

}  // namespace
