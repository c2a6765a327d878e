// SPDX-License-Identifier: GPL-3.0-or-later
// What the full-screen program's exit status says: a failure on the screen is told there, and
// Alt+X still ends the program with 0 (the statuses the documents list are usage_docs_test's).
#include <gtest/gtest.h>

#include <string>

#include "e2e/tmux_session.h"

namespace {

using e2e::ProgramRun;
using e2e::TmuxSession;

TEST(ExitStatus, TheScreenEndsWithZeroAfterAProgramError) {
    ProgramRun run;
    run.arguments = "--sim-fault nak:5 --no-backup";
    TmuxSession session(run);
    ASSERT_TRUE(session.wait_for_text("Press 'ALT+X' to quit")) << session.text();
    session.send_keys({"M-w"});
    ASSERT_TRUE(session.wait_for_text("Write to keyboard? Y/N")) << session.text();
    session.send_keys({"y"});
    ASSERT_TRUE(session.wait_for_text("Program error!", 10000)) << session.text();
    // The next key brings the keypad's reason, the one after it the key map back.
    session.send_keys({"Enter"});
    ASSERT_TRUE(session.wait_for_text("The keypad answered 0xFE")) << session.text();
    session.send_keys({"Enter"});
    ASSERT_TRUE(session.wait_for_text("Press 'ALT+X' to quit")) << session.text();
    session.send_keys({"M-x"});
    ASSERT_TRUE(session.wait_for_text("EXIT=", 5000)) << session.text();
    EXPECT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
}

}  // namespace
