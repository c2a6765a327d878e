// SPDX-License-Identifier: GPL-3.0-or-later
// What the full-screen program's exit status says, as the README's exit table tells it: a failure
// on the screen is told there, and Alt+X still ends the program with 0.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tmux_session.h"
#include "support/temp_dir.h"

namespace {

using e2e::ProgramRun;
using e2e::TmuxSession;

std::string readme() {
    std::string flat;
    for (char c : read_text(std::string(VRN718_SOURCE_DIR) + "/README.md")) {
        if (c == '\n') c = ' ';
        if (!(c == ' ' && !flat.empty() && flat.back() == ' ')) flat += c;
    }
    return flat;
}

TEST(ExitStatus, TheScreenEndsWithZeroAfterAProgramErrorAsTheReadmeSays) {
    EXPECT_NE(readme().find("Once the screen is up it exits 0 when Alt+X ends it (128 + N when "
                            "signal N does), whatever "
                            "happened on it: a \"Program error!\""),
              std::string::npos);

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
