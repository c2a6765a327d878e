// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "editor_fixture.h"
#include "editors/special_editor.h"
#include "platform/terminal/terminal_keys.h"
#include "screen/colours.h"

namespace {

using SpecialEditor = EditorTest;

// The editor charges one byte for the key's first code. From 3457 free bytes Caps leaves 3456;
// Num, Scroll and level 1 each take over that same byte, so the counter must not move again. Each
// then() check looks at the state between two groups of keys.
TEST_F(SpecialEditor, TheFirstCodeCostsAByteAndChangingItCostsNothing) {
    press({"Alt+P"});
    then([] {
        EXPECT_EQ(
            status_line(),
            "Press Esc key to return | Caps(ALT+C) Num(ALT+U) Scroll(ALT+O) MultShift(ALT+M)");
        EXPECT_EQ(edit_line(), "");
        EXPECT_EQ(attr_at(10, 14), WHITE_ON_CYAN);
    });
    press({"Alt+C"});
    then([] {
        EXPECT_EQ(edit_line(), "Caps.");
        EXPECT_EQ(memory_counter(), 3456);
    });
    press({"Alt+U"});
    then([] {
        EXPECT_EQ(edit_line(), "Num.");
        EXPECT_EQ(memory_counter(), 3456);
    });
    press({"Alt+O"});
    then([] { EXPECT_EQ(edit_line(), "Scroll."); });
    press({"Alt+M"});  // a lock code becomes level 1
    then([] {
        EXPECT_EQ(edit_line(), "<M1>");
        EXPECT_EQ(memory_counter(), 3456);
    });
    // Num takes the place of level 1, and Esc keeps it: the key must end up holding that single
    // byte, with nothing left over from the codes chosen before it.
    press({"Alt+U", "Esc"});
    run_until_keys_run_out();
    EXPECT_EQ(gKey[0][0].attr, SPECIAL_CODE);
    EXPECT_EQ(content_of(0, 0), std::vector<uint8_t>{NUM_LOCK_CODE});
    EXPECT_EQ(text_at(10, 16, 17), "A0 (Special code)");
    EXPECT_EQ(panel_content(5), "Num. ");
    EXPECT_EQ(status_line(), "Press 'ALT+X' to quit | Press Enter key to edit");
    // This cell was white on cyan while the editor was open, so its return to blue shows that
    // closing the editor also repainted the edit line.
    EXPECT_EQ(attr_at(10, 14), LIGHT_CYAN_ON_BLUE);
    EXPECT_EQ(beeps(), 0);
}

TEST_F(SpecialEditor, AltMStepsTheLevelUpToFifteen) {
    press({"Alt+P", "Alt+M"});
    then([] {
        EXPECT_EQ(edit_line(), "<M1>");
        EXPECT_EQ(memory_counter(), 3456);
    });
    // One press above and 13 here make level 14. The two presses after that ask for 15 and 16, and
    // the level must stop at 15 with no further charge and no beep.
    for (int i = 0; i < 13; ++i) press({"Alt+M"});
    then([] { EXPECT_EQ(edit_line(), "<M14>"); });
    press({"Alt+M", "Alt+M"});  // stays at 15, quietly
    then([this] {
        EXPECT_EQ(edit_line(), "<M15>");
        EXPECT_EQ(memory_counter(), 3456);
        EXPECT_EQ(beeps(), 0);
    });
    press({"Esc"});
    run_until_keys_run_out();
    EXPECT_EQ(content_of(0, 0), std::vector<uint8_t>{15});
}

TEST_F(SpecialEditor, BackspaceCountsALevelDownAndClearsALockCode) {
    // The two keys cover both ways to empty a code: level 3 has to be counted down through 2 and
    // 1, while a lock code goes at the first Backspace. Each key holds one byte, so 3457 becomes
    // 3455.
    set_key(0, 0, SPECIAL_CODE, {3});
    set_key(0, 1, SPECIAL_CODE, {SCROLL_LOCK_CODE});
    start_on_a0();
    then([] { EXPECT_EQ(memory_counter(), 3455); });  // both codes counted
    press({"Backspace"});
    then([this] {
        EXPECT_EQ(edit_line(), "<M2>");
        EXPECT_EQ(beeps(), 0);
    });
    press({"Backspace"});
    then([] { EXPECT_EQ(edit_line(), "<M1>"); });
    press({"Backspace"});  // empty now: a beep and the byte back
    then([this] {
        EXPECT_EQ(edit_line(), "");
        EXPECT_EQ(beeps(), 1);
        EXPECT_EQ(memory_counter(), 3456);
    });
    // The byte was given back when level 1 went. A second refund here would push the counter above
    // what the keys really use, so only the beep count may rise.
    press({"Backspace"});  // nothing left: only a beep
    then([this] {
        EXPECT_EQ(beeps(), 2);
        EXPECT_EQ(memory_counter(), 3456);
    });
    // Esc has to be among the keys before the window is entered, since it is what ends the window.
    press({"Esc"});
    enter_special_window(0, 0);
    EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);

    // The beep count runs on from the first window: clearing the lock code beeps once, taking it
    // from 2 to 3. With both keys empty, the counter is back at 3457.
    press({"Backspace", "Esc"});
    enter_special_window(0, 1);
    EXPECT_EQ(beeps(), 3);
    EXPECT_EQ(gKey[0][1].attr, NO_DEFINE);
    EXPECT_EQ(gKey[0][1].keyvalue[0], 0);
    EXPECT_EQ(memory_counter(), 3457);
}

TEST_F(SpecialEditor, WithNoMemoryAFirstCodeBeepsButAHeldCodeMayChange) {
    // B0's byte has to be taken before the rest of the memory is used up, or there would be no
    // held code to change.
    set_key(0, 1, SPECIAL_CODE, {4});
    use_memory_until(0);
    start_on_a0();
    press({"Alt+C", "Alt+M", "Esc"});
    enter_special_window(0, 0);
    EXPECT_EQ(beeps(), 2);
    EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);
    EXPECT_EQ(memory_counter(), 0);

    // Caps overwrites the byte that level 4 already holds, so it needs no free memory: the beep
    // count stays at 2 and the counter at 0.
    press({"Alt+C", "Esc"});
    enter_special_window(0, 1);
    EXPECT_EQ(beeps(), 2);
    EXPECT_EQ(content_of(0, 1), std::vector<uint8_t>{CAPS_LOCK_CODE});
    EXPECT_EQ(memory_counter(), 0);
}

// The five scan code bytes leave 3457 - 5 = 3452. They come back as soon as the editor opens,
// before a new code is chosen, and the whole 256-byte value is cleared, not just the five bytes in
// use.
TEST_F(SpecialEditor, OpeningOnAnotherKindGivesTheBytesBackAndEmptiesTheKey) {
    set_key(0, 0, SCAN_CODE, {0x1C, 0x32, 0x21, 0x23, 0x24});
    then([] { EXPECT_EQ(memory_counter(), 3452); });
    press({"Alt+P"});
    then([] {
        EXPECT_EQ(memory_counter(), 3457);
        uint8_t zeros[256] = {};
        EXPECT_EQ(memcmp(gKey[0][0].keyvalue, zeros, sizeof zeros), 0);
    });
    press({"Alt+O"});  // the new code stands alone
    then([] { EXPECT_EQ(content_of(0, 0), std::vector<uint8_t>{SCROLL_LOCK_CODE}); });
    // With the new code removed, leaving must mark the key as undefined; its old scan codes do not
    // return.
    press({"Backspace", "Esc"});
    run_until_keys_run_out();
    EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);
    EXPECT_EQ(memory_counter(), 3457);
    EXPECT_EQ(text_at(10, 16, 14), "A0 (No define)");
}

TEST_F(SpecialEditor, OpeningOnASpecialKeyKeepsItsCodeAndCount) {
    set_key(0, 0, SPECIAL_CODE, {4});
    // Enter alone opens this editor, because the key already holds a special code.
    press({"Enter"});
    then([] {
        EXPECT_EQ(edit_line(), "<M4>");
        EXPECT_EQ(memory_counter(), 3456);
    });
    press({"Alt+M", "Esc"});  // already charged
    run_until_keys_run_out();
    EXPECT_EQ(content_of(0, 0), std::vector<uint8_t>{5});
    EXPECT_EQ(memory_counter(), 3456);
}

TEST_F(SpecialEditor, OtherKeysBeepAndChangeNothing) {
    set_key(0, 0, SPECIAL_CODE, {NUM_LOCK_CODE});
    // The first Alt+P opens the editor. The five keys between it and Esc each beep once, Alt+X
    // included: it does not quit from here.
    press({"Alt+P", "a", "Enter", "Alt+P", "Up", "Alt+X", "Esc"});
    run_until_keys_run_out();
    EXPECT_EQ(beeps(), 5);
    EXPECT_EQ(content_of(0, 0), std::vector<uint8_t>{NUM_LOCK_CODE});
    EXPECT_EQ(gKey[0][0].attr, SPECIAL_CODE);
}

// Esc returns here, so the letters alone do what Alt with them does, in either case; a terminal
// that sends Alt as Meta (once it has shown so) gives the Alt commands as Meta characters.
TEST_F(SpecialEditor, TheLettersAloneAndAsMetaCharactersAreItsCommands) {
    press({"Alt+P", "c"});
    then([] { EXPECT_EQ(edit_line(), "Caps."); });
    press({"U"});
    then([] { EXPECT_EQ(edit_line(), "Num."); });
    press({"o"});
    then([] { EXPECT_EQ(edit_line(), "Scroll."); });
    press({"M", "m"});
    then([] {
        EXPECT_EQ(edit_line(), "<M2>");
        con::expect_alt_as_meta();
    });
    platform::KeyDecoder decoder(true);
    const uint8_t meta_c[] = {0xC3, 0xA3};  // U+00E3, Meta+c from xterm in UTF-8
    // The key comes from the decoder instead of press(), so the test starts from the terminal's
    // own bytes. Meta sets the top bit: 'c' is 0x63, and 0x63 + 0x80 = 0xE3, which UTF-8 writes as
    // C3 A3.
    keys_.add_key(decoder.decode(meta_c, false).key);
    then([] { EXPECT_EQ(edit_line(), "Caps."); });
    press({"Esc"});
    quit(true);
    run_program();
    EXPECT_EQ(content_of(0, 0), std::vector<uint8_t>{CAPS_LOCK_CODE});
    EXPECT_EQ(beeps(), 0);
}

}  // namespace
