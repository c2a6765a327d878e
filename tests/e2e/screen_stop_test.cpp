// SPDX-License-Identifier: GPL-3.0-or-later
// A stop signal that comes while the screen waits for a key, wherever it waits: the screen ends,
// the terminal is given back as it was, the back ends are closed (a trace that could not be
// written is said) and the program ends with the signal's status.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cctype>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"

namespace {

using e2e::ProgramRun;
using e2e::TmuxSession;

constexpr char kIdleText[] = "Press 'ALT+X' to quit | Press Enter key to edit";

// What tmux keeps of the pane's modes: the alternate screen, the cursor shown, the keypad's
// application mode, mouse reports.
std::string pane_modes(TmuxSession& session) {
    return session.format(
        "alternate:#{alternate_on} cursor:#{cursor_flag} keypad:#{keypad_flag} "
        "mouse:#{mouse_any_flag}");
}

// The pane's line discipline as stty shows it: "icanon" when on, "-icanon" when off.
std::string tty_modes(TmuxSession& session) {
    std::istringstream settings(
        e2e::run_command("stty -a -F " + e2e::quote(session.format("#{pane_tty}"))));
    std::set<std::string> words{std::istream_iterator<std::string>(settings), {}};
    std::string modes;
    for (std::string mode : {"icanon", "echo", "isig"})
        modes += (words.count(mode) ? mode : "-" + mode) + " ";
    return modes;
}

struct Wait {
    const char* where;
    std::vector<const char*> keys;  // sent one by one, a pause before each
    const char* shown;              // on the screen once it waits there
};

class ScreenStop : public testing::TestWithParam<Wait> {};

TEST_P(ScreenStop, ASigtermEndsTheScreenWith143AndTheTerminalAsItWas) {
    const Wait& wait = GetParam();
    TmuxSession session;
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    for (const char* key : wait.keys) {
        usleep(300 * 1000);  // so that an Esc stands alone
        session.send_keys({key});
    }
    ASSERT_TRUE(session.wait_for_text(wait.shown)) << wait.where << "\n" << session.text();
    EXPECT_EQ(pane_modes(session), "alternate:1 cursor:1 keypad:1 mouse:1") << wait.where;
    ASSERT_EQ(kill(session.program_pid(), SIGTERM), 0);
    ASSERT_TRUE(session.wait_for_text("EXIT=143", 10000)) << wait.where << "\n" << session.text();
    EXPECT_EQ(session.text().find("VRN-718"), std::string::npos) << wait.where;
    EXPECT_EQ(pane_modes(session), "alternate:0 cursor:1 keypad:0 mouse:0") << wait.where;
    EXPECT_EQ(tty_modes(session), "icanon echo isig ") << wait.where;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWaitForAKey, ScreenStop,
    testing::Values(Wait{"the key map", {}, kIdleText},
                    Wait{"the ASCII editor", {"M-a"}, "Edit ASCII code mode"},
                    Wait{"the scan-code editor's capture",
                         {"M-n", "Escape"},
                         "Capture |  Press the key to store"},
                    Wait{"the options window", {"M-g"}, " Config "},
                    Wait{"the file name prompt", {"M-l"}, "Input file name:"},
                    Wait{"a question", {"M-w"}, "Write to keyboard? Y/N"},
                    Wait{"the help screen", {"F1"}, "Press any key to close the help"}),
    [](const testing::TestParamInfo<Wait>& param) {
        std::string name;
        for (const char* c = param.param.where; *c; ++c)
            if (isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// A fatal signal gives the terminal back the same way, at once, and then takes its course.
TEST(ScreenFatalSignal, GivesTheTerminalBackAsAStopDoes) {
    // Under the address sanitizer its own handler would take SIGSEGV before the program's; the
    // sessions' tmux servers, started below, hand this on to the program.
    const char* asan = getenv("ASAN_OPTIONS");
    std::string options =
        std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "handle_segv=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    for (int sig : {SIGABRT, SIGSEGV}) {
        TmuxSession session;
        ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
        ASSERT_EQ(kill(session.program_pid(), sig), 0);
        std::string status = "EXIT=" + std::to_string(128 + sig);
        ASSERT_TRUE(session.wait_for_text(status, 10000)) << status << "\n" << session.text();
        EXPECT_EQ(session.text().find("VRN-718"), std::string::npos) << status;
        EXPECT_EQ(pane_modes(session), "alternate:0 cursor:1 keypad:0 mouse:0") << status;
        EXPECT_EQ(tty_modes(session), "icanon echo isig ") << status;
    }
}

// The stop reaches main, which closes the back ends: a trace that could not be written is said
// after the terminal is given back, and the status is still the signal's.
TEST(ScreenStopTrace, ATraceThatCouldNotBeWrittenIsSaidAndTheStatusIsTheSignals) {
    char folder[] = "/tmp/vrn718-stop-trace-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string trace = std::string(folder) + "/t.log";
    ProgramRun run;
    // Files grow to 4 KiB at most: the keypad's memory file fits, the trace of two read-outs does
    // not. Writing past it fails (EFBIG) instead of ending the program.
    run.shell_setup = "trap '' XFSZ; ulimit -f 8";
    run.arguments = "--trace " + trace;
    run.width = 160;  // the message on one line
    {
        TmuxSession session(run);
        ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
        for (int read = 0; read < 2; ++read) {
            session.send_keys({"M-r"});
            ASSERT_TRUE(session.wait_for_text("Read data from keyboard? Y/N")) << session.text();
            session.send_keys({"y"});
            ASSERT_TRUE(session.wait_for_text("Load data OK!", 10000)) << session.text();
            session.send_keys({"x"});
            ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
        }
        ASSERT_EQ(kill(session.program_pid(), SIGTERM), 0);
        ASSERT_TRUE(session.wait_for_text("EXIT=143", 10000)) << session.text();
        EXPECT_NE(session.text().find("vrn718: " + trace +
                                      ": the trace could not be written (File too large)"),
                  std::string::npos)
            << session.text();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
