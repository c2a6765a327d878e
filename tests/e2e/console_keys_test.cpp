// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes the Linux console sends, written into the whole program under TERM=linux: in the
// application keypad mode the program turns on, Num Lock is SS3 P (the console's F1 is
// ESC [ [ A) and Alt+Tab is Esc Tab (which the linux terminfo entry calls Shift+Tab).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/tmux_session.h"

namespace {

using e2e::ProgramRun;
using e2e::TmuxSession;

TEST(ConsoleKeys, NumLockAndAltTabCaptureAsThemselves) {
    ProgramRun run;
    run.term = "linux";
    TmuxSession session(run);
    ASSERT_TRUE(session.wait_for_text("Press 'ALT+X' to quit")) << session.text();
    session.send_bytes("\033n");  // Alt+N as the console sends it
    ASSERT_TRUE(session.wait_for_text("Edit scan code mode")) << session.text();
    for (const char* key : {"\033OP", "\033\t", "\033[[A"}) {
        // The Esc time-out must pass before the key, or Esc and it read as one sequence.
        session.send_bytes("\033");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        session.send_bytes(key);
    }
    session.send_bytes("\033n");
    ASSERT_TRUE(session.wait_for_text("A0 (Scan code)")) << session.text();
    // Num Lock's set-2 code, Alt's (the first key of Alt+Tab), F1's.
    EXPECT_EQ(session.text_at(10, 17, 12), "NUM ALT F1. ");
}

}  // namespace
