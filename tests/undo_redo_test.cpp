// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "screen/colours.h"
#include "support/program_test.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The tone recorded when Ctrl+Z or Ctrl+Y finds no step to take.
const platform::Tone kBeep = {2400, 100};

// Keys given to press() and checks given to then() are queued in order and played by
// run_program(), so a check sees the screen and the keymap as the keys before it left them.
class UndoRedo : public ProgramTest {
  protected:
    // Static, so that a check whose lambda captures nothing can call it.
    static std::string panel_label() { return text_at(10, 16, 2); }
};

TEST_F(UndoRedo, DelIsUndoneAndRedoneAndTheUserIsTold) {
    // Parentheses matter here: twelve copies of 0x1C, where braces would make the two bytes 12 and
    // 0x1C.
    Bytes twelve(12, 0x1C);
    set_key(0, 0, SCAN_CODE, twelve);
    press({"Del", "Ctrl+Z"});
    // Captures by reference are good here because the check runs inside run_program(), while the
    // locals of the test still live.
    then([&] {
        EXPECT_EQ(gKey[0][0].attr, SCAN_CODE);
        EXPECT_EQ(content_of(0, 0), twelve);
        EXPECT_EQ(memory_counter(), 3457 - 12);
        EXPECT_EQ(attr_at(20, 5), BLINKING_BLUE_ON_LIGHT_GREY);  // drawn with its content again
        EXPECT_EQ(status_line(), "Undone: Del on A0  | Press Ctrl+Y to redo");
    });
    press({"Ctrl+Y"});
    then([] {
        EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);
        EXPECT_EQ(content_of(0, 0), Bytes{});
        EXPECT_EQ(memory_counter(), 3457);
        EXPECT_EQ(attr_at(20, 5), BLINKING_BLUE_ON_CYAN);
        EXPECT_EQ(status_line(), "Redone: Del on A0  | Press Ctrl+Z to undo");
    });
    press({"Right"});
    then([] { EXPECT_EQ(status_line(), "Press 'ALT+X' to quit | Press Enter key to edit"); });
    press({"Ctrl+Y"});  // nothing left to redo
    // The first Ctrl+Y used up the only undone step, so this one just beeps.
    then([this] { EXPECT_EQ(tones(), std::vector<platform::Tone>{kBeep}); });
    press({"Ctrl+Z", "Ctrl+Z"});  // the second finds nothing to undo
    // tones() accumulates over the run: the beep of the Ctrl+Y is still there, the first Ctrl+Z is
    // silent and the second adds one.
    then([this] { EXPECT_EQ(tones(), (std::vector<platform::Tone>{kBeep, kBeep})); });
    // The undo has put the starting content back, and Alt+X alone ends the run; the tests that
    // leave a change behind go through quit(true).
    press({"Alt+X"});
    run_program();
    EXPECT_EQ(content_of(0, 0), twelve);
}

TEST_F(UndoRedo, AnEditorSessionIsOneStepAndTheCurrentKeyGoesBackToIt) {
    set_key(0, 1, SCAN_CODE, {0x1C, 0x32});
    // On B0 the ASCII editor takes the scan codes and types two characters: one step.
    press({"Right", "Alt+A", "h", "i", "Alt+A", "Right", "Right", "Ctrl+Z"});
    // The cursor had moved two keys on from B0, so the label shows that the undo brought it back.
    // Content and key type return together, as one step.
    then([] {
        EXPECT_EQ(panel_label(), "B0");
        EXPECT_EQ(gKey[0][1].attr, SCAN_CODE);
        EXPECT_EQ(content_of(0, 1), (Bytes{0x1C, 0x32}));
        EXPECT_EQ(memory_counter(), 3457 - 2);
        EXPECT_EQ(status_line(), "Undone: Edit on B0  | Press Ctrl+Y to redo");
    });
    press({"Ctrl+Y"});
    then([] {
        EXPECT_EQ(gKey[0][1].attr, ASCII_CODE);
        EXPECT_EQ(content_of(0, 1), (Bytes{'h', 'i'}));
        EXPECT_EQ(memory_counter(), 3457 - 2);  // two scan codes for two characters
    });
    // A session that changes nothing is no step: the undo goes to the one before.
    press({"Alt+A", "Alt+A", "Ctrl+Z"});
    // Had the empty session been recorded, this Ctrl+Z would have undone it and left "hi" in
    // place.
    then([] { EXPECT_EQ(content_of(0, 1), (Bytes{0x1C, 0x32})); });
    press({"Alt+X"});
    run_program();
    EXPECT_TRUE(tones().empty());
}

TEST_F(UndoRedo, ANewChangeForgetsWhatCouldBeRedone) {
    set_key(0, 0, ASCII_CODE, {'a'});
    set_key(0, 1, ASCII_CODE, {'b'});
    // The Ctrl+Z leaves the Del on A0 to be redone; the Del on B0 discards it, so Ctrl+Y beeps and
    // A0 keeps its 'a'.
    press({"Del", "Ctrl+Z", "Right", "Del", "Ctrl+Y"});
    quit(true);
    run_program();
    EXPECT_EQ(tones(), std::vector<platform::Tone>{kBeep});
    EXPECT_EQ(content_of(0, 0), Bytes{'a'});
    EXPECT_EQ(content_of(0, 1), Bytes{});
}

TEST_F(UndoRedo, AHundredStepsAreKept) {
    // 101 sessions, each adding one character to A0.
    for (int i = 0; i < 101; ++i) press({"Alt+A", "x", "Alt+A"});
    for (int i = 0; i < 100; ++i) press({"Ctrl+Z"});
    // A hundred undos take back sessions 101 down to 2. The one x left is from the first session,
    // whose step was dropped when the 101st came in.
    then([this] {
        EXPECT_EQ(content_of(0, 0), Bytes{'x'});
        EXPECT_EQ(memory_counter(), 3457 - 1);
        EXPECT_TRUE(tones().empty());
    });
    press({"Ctrl+Z"});  // the oldest step is gone
    then([this] { EXPECT_EQ(tones(), std::vector<platform::Tone>{kBeep}); });
    // All hundred undone steps can be redone, and the beep in between discarded none of them: 1 +
    // 100 characters.
    for (int i = 0; i < 100; ++i) press({"Ctrl+Y"});
    quit(true);
    run_program();
    EXPECT_EQ(content_of(0, 0), Bytes(101, 'x'));
    EXPECT_EQ(content_memory_left(gKeymapSet), 3457 - 101);
}

TEST_F(UndoRedo, PasteAndTheOptionBytesAreSteps) {
    set_key(0, 0, SCAN_CODE, {0x1C, 0x1C, 0x1C});
    set_key(0, 1, ASCII_CODE, {'z'});
    sysctrl = 0x03;
    press({"Alt+C", "Right", "Alt+V", "Ctrl+Z"});
    then([] {
        EXPECT_EQ(gKey[0][1].attr, ASCII_CODE);
        EXPECT_EQ(content_of(0, 1), Bytes{'z'});
        // A0 still holds its three bytes and B0 has its single one again, so 3453 are left.
        EXPECT_EQ(memory_counter(), 3457 - 3 - 1);
        EXPECT_EQ(status_line(), "Undone: Paste on B0  | Press Ctrl+Y to redo");
    });
    // Space clears the lowest bit, 0x03 to 0x02, and leaving with Esc keeps the change as a step.
    // It belongs to no key, so the message names none.
    press({"Alt+G", "Space", "Esc", "Ctrl+Z"});  // the beep option off, then back
    then([] {
        EXPECT_EQ(sysctrl, 0x03);
        EXPECT_EQ(status_line(), "Undone: Config  | Press Ctrl+Y to redo");
    });
    press({"Ctrl+Y"});
    then([] { EXPECT_EQ(sysctrl, 0x02); });
    quit(true);
    run_program();
}

}  // namespace
