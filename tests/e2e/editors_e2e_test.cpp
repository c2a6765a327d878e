// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/tmux_session.h"
#include "screen/colours.h"

namespace {

using e2e::TmuxSession;

// Runs the real program in a tmux session and checks what the two line editors, a failed write and
// the configuration box put on the screen. Each test starts its own session, waits for the idle
// text, sends keys and then reads cells by column and row, both counted from 1. Row 14 holds the
// line being edited, row 17 the stored content and row 25 the status line. Sending keys does not
// wait for the redraw, so a wait for the expected text comes before the checks that read the
// screen just once.
constexpr char kIdleText[] = "Press 'ALT+X' to quit | Press Enter key to edit";

// Longer than the front end waits to tell a lone Esc from the start of a key's sequence.
void let_esc_stand_alone() {
    // usleep counts microseconds, so this is 0.3 s. Without it the next key could be read together
    // with the Esc, as terminals send Alt with a letter as Esc and that letter.
    usleep(300 * 1000);
}

// Up is stored as E0 and its own code: two bytes, so the 3457 free in an empty map become 3455.
TEST(EditorsEndToEnd, EscThenUpInTheScanCodeEditorCapturesTheArrow) {
    TmuxSession session;
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    session.send_keys({"M-n"});
    ASSERT_TRUE(session.wait_for_text("Edit scan code mode")) << session.text();
    session.send_keys({"Escape"});
    let_esc_stand_alone();
    session.send_keys({"Up"});
    ASSERT_TRUE(session.wait_until([&] { return session.text_at(10, 14, 8) == "0E0 UpA "; }))
        << session.text();
    EXPECT_EQ(session.text_at(1, 2, 28), "Keyboard memory left : 3455 ");
    // The line starts in column 10 and "0E0 UpA " fills 8 cells, so the cursor stands at 10 + 8 =
    // 18.
    EXPECT_EQ(session.cursor(), std::make_pair(18, 14));
    EXPECT_EQ(session.pc_attr_at(10, 14), WHITE_ON_CYAN);

    // The second Alt+N ends the editor: the content moves from row 14 to the panel on row 17, and
    // row 14 must be blank again.
    session.send_keys({"M-n"});
    ASSERT_TRUE(session.wait_for_text("A0 (Scan code)")) << session.text();
    EXPECT_EQ(session.text_at(10, 17, 8), "0E0 UpA ");
    EXPECT_EQ(session.text_at(10, 14, 8), "        ");
    // The idle text has 47 characters; the 48th cell must be blank, or the end of a longer message
    // was left behind.
    EXPECT_EQ(session.text_at(1, 25, 48), std::string(kIdleText) + " ");
}

// Tab and Enter typed in the scan-code editor store their keys; Esc says that the next key is
// taken, and the one taken may be any key, Esc itself too.
TEST(EditorsEndToEnd, TheScanCodeEditorTakesTabAndEnterAndTellsOfTheCapture) {
    TmuxSession session;
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    session.send_keys({"M-n"});
    ASSERT_TRUE(session.wait_for_text("Edit scan code mode")) << session.text();
    session.send_keys({"Tab", "Enter"});
    ASSERT_TRUE(session.wait_until([&] { return session.text_at(10, 14, 8) == "TAB CR. "; }))
        << session.text();
    session.send_keys({"Escape"});
    ASSERT_TRUE(session.wait_for_text("Capture |  Press the key to store")) << session.text();
    let_esc_stand_alone();
    session.send_keys({"Escape"});
    ASSERT_TRUE(session.wait_until([&] { return session.text_at(10, 14, 12) == "TAB CR. ESC "; }))
        << session.text();
    // Back from the capture prompt to the editor's own: one Esc captures one key only.
    EXPECT_EQ(session.text_at(1, 25, 30), "Edit scan code mode |  Press '");
    session.send_keys({"M-n"});
    ASSERT_TRUE(session.wait_for_text("A0 (Scan code)")) << session.text();
}

// A refused byte: the outcome, then why, as the command line says it (without a backup, whose
// name would follow).
TEST(EditorsEndToEnd, AFailedWriteSaysWhyAfterTheNextKey) {
    e2e::ProgramRun run;
    run.arguments = "--sim-fault nak:7 --no-backup";
    TmuxSession session(run);
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    session.send_keys({"M-w", "y"});
    ASSERT_TRUE(session.wait_for_text(
        "Program error! programming failed | Press any key to continue", 10000))
        << session.text();
    session.send_keys({"x"});
    // These 74 characters are compared with one blank more, so nothing of the earlier message may
    // follow them.
    const std::string why =
        "The keypad answered 0xFE (9 of 270 bytes sent) | Press any key to continue";
    ASSERT_TRUE(session.wait_until([&] {
        return session.text_at(1, 25, static_cast<int>(why.size()) + 1) == why + " ";
    })) << session.text();
    session.send_keys({"x"});
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
}

TEST(EditorsEndToEnd, TypingInTheAsciiEditorShowsTheCharactersAndEnterAsTheLeftArrow) {
    TmuxSession session;
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    session.send_keys({"M-a"});
    ASSERT_TRUE(session.wait_for_text("Edit ASCII code mode")) << session.text();
    session.send_keys({"H", "i", "!", "Enter", "é"});
    // Lengths are in characters, not bytes: the arrow and é take several bytes in UTF-8 but one
    // cell each.
    ASSERT_TRUE(session.wait_until([&] { return session.text_at(10, 14, 5) == "Hi!←é"; }))
        << session.text();
    // Five keys cost five bytes, 3457 - 5 = 3452, and move the cursor from column 10 to 15.
    EXPECT_EQ(session.text_at(1, 2, 28), "Keyboard memory left : 3452 ");
    EXPECT_EQ(session.cursor(), std::make_pair(15, 14));

    session.send_keys({"M-a"});
    ASSERT_TRUE(session.wait_for_text("A0 (ASCII code)")) << session.text();
    EXPECT_EQ(session.text_at(10, 17, 6), "Hi!←é ");
    // Out of the editor, the cursor is back on A0 in the key map.
    EXPECT_EQ(session.cursor(), std::make_pair(20, 5));
}

TEST(EditorsEndToEnd, AltGDrawsTheConfigurationBoxAndEscBringsThePanelBack) {
    TmuxSession session;
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    session.send_keys({"M-g"});
    ASSERT_TRUE(session.wait_for_text(" Config ")) << session.text();
    EXPECT_EQ(session.text_at(8, 13, 11), "╔═ Config ═");
    EXPECT_EQ(session.text_at(9, 15, 21), " Beep enable:     YES");
    EXPECT_EQ(session.text_at(9, 17, 21), " Beep (nop key):  NO ");
    EXPECT_EQ(session.text_at(32, 15, 36), " Note: This setting will be effected");
    EXPECT_EQ(session.pc_attr_at(33, 15), BLINKING_RED_ON_BLUE);
    EXPECT_EQ(session.pc_attr_at(27, 15), BLINKING_WHITE_ON_BLUE);

    // Two Downs go from the entry on row 15 to the one on row 17, where Space turns "NO " into
    // "YES" in columns 27 to 29.
    session.send_keys({"Down", "Down", "Space"});
    ASSERT_TRUE(session.wait_until([&] { return session.text_at(27, 17, 3) == "YES"; }))
        << session.text();

    session.send_keys({"Escape"});
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    // The status line can be redrawn before the panel, so the panel's frame gets a wait of its
    // own.
    ASSERT_TRUE(session.wait_until([&] {
        return session.text_at(8, 16, 16) == "╔═A0 (No define)";
    })) << session.text();
    // Rows 13 and 15 held the box's border and an entry; outside the panel they must be blank
    // again, in the background's colours.
    EXPECT_EQ(session.text_at(8, 13, 65), std::string(65, ' '));
    EXPECT_EQ(session.text_at(8, 15, 65), std::string(65, ' '));
    EXPECT_EQ(session.pc_attr_at(8, 13), LIGHT_CYAN_ON_BLUE);
    EXPECT_EQ(session.cursor(), std::make_pair(20, 5));
}

}  // namespace
