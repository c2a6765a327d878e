// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/tmux_session.h"
#include "support/temp_dir.h"

namespace {

using e2e::ProgramRun;
using e2e::TmuxSession;

// Checks how keys and clicks arrive from different terminals, how the screen copes with 24 rows,
// no colour and the end of the program, and how files load and loads are undone. Tests of single
// keys repeat under each type in kTerms, with a new session for each, since terminal types differ
// in their key sequences and abilities. The others use one setup, changed through the ProgramRun
// given to the session. Positions are column and row from 1, except in the cells() grid, which
// counts row and column from 0.
constexpr char kIdleText[] = "Press 'ALT+X' to quit | Press Enter key to edit";
// The terminal types that installers' terminals leave: xterm (also PuTTY), tmux and screen, the
// Linux console.
const char* const kTerms[] = {"xterm", "screen-256color", "linux"};

// Only the terminal type is set; the size, arguments and environment keep ProgramRun's defaults.
ProgramRun run_under(const std::string& term) {
    ProgramRun run;
    run.term = term;
    return run;
}

// Keys are sent only after this has succeeded, so that none arrives before the program reads them.
// The result is returned for the caller to assert, which ends the test itself and not just a
// helper.
bool started(TmuxSession& session) {
    return session.wait_for_text(kIdleText);
}

// The content panel's middle row, as far as `length` characters.
std::string panel(TmuxSession& session, int length) {
    // Ask for one character more than the content has: the blank that follows proves that it ends
    // there.
    return session.text_at(10, 17, length);
}

// The first Enter opens the editor and is not stored. Then "abc" becomes "Xabc" by Home and X, and
// "XabcY" by End and Y; Alt+A keeps it.
TEST(KeysEndToEnd, HomeAndEndInTheAsciiEditor) {
    for (const char* term : kTerms) {
        SCOPED_TRACE(term);
        TmuxSession session(run_under(term));
        ASSERT_TRUE(started(session)) << session.text();
        session.send_keys({"Enter", "a", "b", "c", "Home", "X", "End", "Y", "M-a"});
        ASSERT_TRUE(session.wait_for_text("A0 (ASCII code)")) << session.text();
        EXPECT_EQ(panel(session, 6), "XabcY ");
    }
}

// As characters, keypad keys give what their main-keyboard twins give; captured raw, they must
// stay distinct from them.
TEST(KeysEndToEnd, KeypadKeysAsCharactersAndInARawCapture) {
    for (const char* term : kTerms) {
        SCOPED_TRACE(term);
        TmuxSession session(run_under(term));
        ASSERT_TRUE(started(session)) << session.text();
        session.send_keys({"Enter", "KP1", "KP2", "KPEnter", "KP*", "KP/", "KP.", "M-a"});
        ASSERT_TRUE(session.wait_for_text("A0 (ASCII code)")) << session.text();
        EXPECT_EQ(panel(session, 7), "12←*/. ");

        // Captured raw: keypad * is 0x37's own key, keypad Enter and / come with E0.
        session.send_keys({"Right", "M-n"});
        ASSERT_TRUE(session.wait_for_text("Edit scan code mode")) << session.text();
        for (const char* key : {"KP*", "KPEnter", "KP/"}) {
            // The Esc time-out must pass before the key, or Esc and it read as one sequence.
            session.send_keys({"Escape"});
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            session.send_keys({key});
        }
        session.send_keys({"M-n"});
        ASSERT_TRUE(session.wait_for_text("B0 (Scan code)")) << session.text();
        // Three captures in 20 cells: "(*) " alone, then "0E0 CR. " and "0E0 (/) ", each with its
        // prefix.
        EXPECT_EQ(panel(session, 20), "(*) 0E0 CR. 0E0 (/) ");
    }
}

TEST(KeysEndToEnd, ModifiedKeysReachTheNavigatorAndBeep) {
    for (const char* term : kTerms) {
        SCOPED_TRACE(term);
        TmuxSession session(run_under(term));
        ASSERT_TRUE(started(session)) << session.text();
        session.send_keys({"C-Left"});
        // A bell leaves no mark on the screen, so tmux is asked whether the window has rung.
        EXPECT_TRUE(session.wait_until([&] {
            return session.format("#{window_bell_flag}") == "1";
        })) << "Ctrl+Left must beep";
        // Nothing of it moved the current key or reached the screen.
        EXPECT_EQ(session.cursor(), std::make_pair(20, 5));
        EXPECT_EQ(session.text_at(1, 25, 47), kIdleText);
    }
}

// Without the title every row stands one higher than on 25 rows: the memory line on 1, A0 on 4,
// the status line on 24.
TEST(KeysEndToEnd, TwentyFourRowsShowTheScreenWithoutItsTitle) {
    ProgramRun run;
    run.height = 24;
    TmuxSession session(run);
    ASSERT_TRUE(started(session)) << session.text();
    EXPECT_EQ(session.text_at(1, 1, 28), "Keyboard memory left : 3457 ");
    EXPECT_EQ(session.text_at(20, 4, 2), "A0");
    EXPECT_EQ(session.text_at(1, 24, 47), kIdleText);
    EXPECT_EQ(session.cursor(), std::make_pair(20, 4));
    session.send_keys({"Down"});
    // Keys are two rows apart, so Down goes from row 4 to row 6.
    EXPECT_TRUE(session.wait_until([&] { return session.cursor() == std::make_pair(20, 6); }));

    session.resize(80, 25);  // one row more: the title comes back, nothing else changes
    ASSERT_TRUE(session.wait_until([&] { return session.text_at(39, 1, 7) == "VRN-718"; }))
        << session.text();
    // The current key is still the one below A0; its row went from 6 to 7 because the title took
    // row 1.
    EXPECT_EQ(session.cursor(), std::make_pair(20, 7));
}

// The linux type has no alternate screen to switch back from, so there the program must clear its
// own picture; the result has to look the same under all three.
TEST(KeysEndToEnd, AltXLeavesAClearedScreenWithOrWithoutAnAlternateScreen) {
    for (const char* term : kTerms) {
        SCOPED_TRACE(term);
        TmuxSession session(run_under(term));
        ASSERT_TRUE(started(session)) << session.text();
        session.send_keys({"M-x"});
        ASSERT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
        // The shell's next words come at the top left of an empty screen.
        EXPECT_EQ(session.text_at(1, 1, 6), "EXIT=0") << session.text();
        EXPECT_EQ(session.text().find("VRN-718"), std::string::npos) << session.text();
        EXPECT_EQ(session.text().find("Help"), std::string::npos) << session.text();
    }
}

TEST(KeysEndToEnd, AClickChoosesAKeyUnlessTheMouseIsOff) {
    // The left button's press (M) and release (m) at column 23, row 5, in the SGR form of mouse
    // reports. That cell belongs to B0.
    const std::string click_on_b0 = "\033[<0;23;5M\033[<0;23;5m";
    {
        TmuxSession session;
        ASSERT_TRUE(started(session)) << session.text();
        // Both flags are needed: one for reporting clicks at all, the other for the SGR form that
        // the bytes above use.
        EXPECT_EQ(session.format("#{mouse_standard_flag}#{mouse_sgr_flag}"), "11");
        session.send_bytes(click_on_b0);
        EXPECT_TRUE(session.wait_until([&] { return session.cursor() == std::make_pair(23, 5); }));
        session.send_bytes(click_on_b0 + click_on_b0);  // a double click opens B0's editor
        EXPECT_TRUE(session.wait_for_text("Edit ASCII code mode")) << session.text();
    }
    ProgramRun run;
    run.arguments = "--no-mouse";
    TmuxSession session(run);
    ASSERT_TRUE(started(session)) << session.text();
    EXPECT_EQ(session.format("#{mouse_standard_flag}"), "0");
    // From A0 in column 20, Right alone leads to B0 in column 23. Had the click been taken, B0
    // would have been current already and Right would have gone on from there.
    session.send_bytes(click_on_b0 + "\033[C");  // then Right, to know the click has been read
    ASSERT_TRUE(session.wait_until([&] { return session.cursor() == std::make_pair(23, 5); }));
    EXPECT_EQ(session.text_at(1, 25, 47), kIdleText);
}

TEST(KeysEndToEnd, NoColorDrawsInReverseAndBold) {
    ProgramRun run;
    run.environment = "NO_COLOR=1";
    TmuxSession session(run);
    ASSERT_TRUE(started(session)) << session.text();
    auto cells = session.cells();
    // The checks below index row 4, the fifth, so a shorter grid must stop the test here.
    ASSERT_GE(cells.size(), 5u);
    // A colour of -1 means the terminal's default: with NO_COLOR no cell may set a colour, nor
    // blink.
    for (const auto& row : cells)
        for (const auto& cell : row) ASSERT_TRUE(cell.fg == -1 && cell.bg == -1 && !cell.blink);
    // cells[4][19] is row 5, column 20, where the cursor stands at the start.
    EXPECT_TRUE(cells[4][19].reverse);  // A0, the current key
    EXPECT_FALSE(cells[4][22].reverse);
    EXPECT_FALSE(cells[4][22].bold);  // B0, without content
    EXPECT_TRUE(cells[3][15].bold);   // the frame, white
}

// Files the program opens by a short name in its own folder.
class KeyFilesEndToEnd : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test's body from running, so the tests can count on a
    // program that is ready.
    void SetUp() override { ASSERT_TRUE(started(session_)) << session_.text(); }
    // Sends the name one character at a time, then Enter. Each char goes out as a key of its own,
    // so names must be plain ASCII: a UTF-8 character would be split.
    void type_name(const char* command, const std::string& name) {
        session_.send_keys({command});
        for (char c : name) session_.send_keys({std::string(1, c).c_str()});
        session_.send_keys({"Enter"});
    }
    // Compares the message from column 1 of the status line, blanks at its end included, then
    // closes it with a key and waits for the key map. The next keys would otherwise answer the
    // message.
    void acknowledge(const std::string& message) {
        int length = static_cast<int>(message.size());
        ASSERT_TRUE(session_.wait_until([&] { return session_.text_at(1, 25, length) == message; }))
            << session_.text();
        session_.send_keys({"x"});
        ASSERT_TRUE(session_.wait_for_text(kIdleText)) << session_.text();
    }

    // Members are built in this order: the folder must be there before the session starts the
    // program in it.
    WorkingTempDir dir_;
    TmuxSession session_;
};

// Opening a FIFO to read normally blocks until someone opens it to write. Nobody does here, so a
// program that simply opened it would hang.
TEST_F(KeyFilesEndToEnd, AFifoIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    type_name("M-l", "fifo");
    acknowledge("Cannot open the file!!! (not a regular file) | Press any key to continue");
    session_.send_keys({"Right"});  // the program still answers
    EXPECT_TRUE(session_.wait_until([&] { return session_.cursor() == std::make_pair(23, 5); }));
}

TEST_F(KeyFilesEndToEnd, TheTextFormLoadsAndUndoTakesItBack) {
    // The temporary stream closes at the end of this statement, so the whole text is in the file
    // before the program is told to load it.
    std::ofstream("map.txt") << "options beep=yes send-break-code=yes beep-nop-key=no "
                                "sysctrl-other=0 mcrctrl=15\nA0 ascii \"Hi\"\n";
    type_name("M-l", "map.txt");
    acknowledge("Load data OK!  | Press any key to continue ");
    EXPECT_EQ(panel(session_, 3), "Hi ");
    // "Hi" takes two bytes, 3457 - 2 = 3455; undoing the load must give both back.
    EXPECT_EQ(session_.text_at(1, 2, 28), "Keyboard memory left : 3455 ");

    session_.send_keys({"C-z"});
    ASSERT_TRUE(session_.wait_for_text("Undone: Load")) << session_.text();
    EXPECT_TRUE(session_.wait_for_text("A0 (No define)")) << session_.text();
    EXPECT_EQ(session_.text_at(1, 2, 28), "Keyboard memory left : 3457 ");

    session_.send_keys({"C-y"});
    ASSERT_TRUE(session_.wait_for_text("Redone: Load")) << session_.text();
    // The redo has put "Hi" back, so Del has something to remove. The next undo must take back the
    // Del alone and leave the load in place.
    session_.send_keys({"DC"});
    ASSERT_TRUE(session_.wait_for_text("A0 (No define)")) << session_.text();
    session_.send_keys({"C-z"});
    ASSERT_TRUE(session_.wait_for_text("Undone: Del on A0")) << session_.text();
    EXPECT_EQ(panel(session_, 3), "Hi ");
}

}  // namespace
