// SPDX-License-Identifier: GPL-3.0-or-later
// Alt+W in a real terminal and `write` on the command line, one guarantee: a backup of what the
// keypad held, the programming, a read-back; and a read-back that differs (the simulated keypad
// loses a byte) says so, naming the backup.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using e2e::TmuxSession;

// Drives the program by two routes, keys typed into a tmux session and a shell command, against a
// simulated keypad. In the fixture, start opens the session and must come first, since the other
// helpers use session_ unchecked. load and write then expect the idle line; write returns with the
// outcome still on screen, and reason, or a key press, leads back to idle. The checks rest on
// three things: the status line, the backup folder and the trace file.
constexpr char kIdleText[] = "Press 'ALT+X' to quit | Press Enter key to edit";
// Serves both as the map file's text and as the text searched for in the backup, so it must be
// spelled just as the program writes it.
constexpr char kOldMap[] = "A0 ascii \"old\"\n";
constexpr char kShopMap[] = "B2 scan 1C 32\nC3 ascii \"hello\"\n";

// A final line end adds no empty entry, so the last element is the last real line; "a\n\nb\n"
// gives a, an empty line and b.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The names in `folder` that `before` does not hold.
std::vector<std::string> new_names(const fs::path& folder, const std::vector<std::string>& before) {
    std::vector<std::string> added;
    // A missing folder counts as empty, so a run that made no backup fails the caller's size
    // check.
    if (!fs::exists(folder)) return added;
    for (const std::string& name : names_in(folder))
        if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
    return added;
}

// The program starts in a folder of its own holding the two maps, so Alt+L finds them there.
class AltWEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each temporary stream closes at the end of its statement, so both maps are on disk
        // before the program starts.
        std::ofstream("old.txt") << kOldMap;
        std::ofstream("shop.txt") << kShopMap;
    }

    void start(const std::string& arguments) {
        e2e::ProgramRun run;
        run.arguments = "--trace " + dir_.path() + "/trace" + " " + arguments;
        session_ = std::make_unique<TmuxSession>(run);
        ASSERT_TRUE(session_->wait_for_text(kIdleText)) << session_->text();
    }
    fs::path backups() const { return fs::path(session_->folder()) / "state/vrn718/backups"; }

    void load(const char* name) {
        session_->send_keys({"M-l"});
        ASSERT_TRUE(session_->wait_for_text("Input file name:")) << session_->text();
        for (const char* c = name; *c; ++c) session_->send_keys({std::string(1, *c).c_str()});
        session_->send_keys({"Enter"});
        ASSERT_TRUE(session_->wait_for_text("Load data OK!")) << session_->text();
        session_->send_keys({"x"});
        ASSERT_TRUE(session_->wait_for_text(kIdleText)) << session_->text();
    }
    // Alt+W, Y until the outcome; `phases` gets each progress text seen on the status line.
    std::string write(std::vector<std::string>* phases = nullptr) {
        session_->send_keys({"M-w"});
        // EXPECT, not ASSERT: the fatal form returns without a value and so works only in void
        // functions.
        EXPECT_TRUE(session_->wait_for_text("Write to keyboard? Y/N")) << session_->text();
        session_->send_keys({"y"});
        std::string outcome;
        // The condition also collects: each poll reads the status line and stores a progress text
        // only if it differs from the last one stored, so a text seen on several polls in a row is
        // kept once. If no outcome appears in time, the string stays empty and the caller's
        // comparison fails.
        session_->wait_until(
            [&] {
                std::string line = session_->text_at(1, 25, 79);
                if (phases && line.find(" s left") != std::string::npos &&
                    (phases->empty() || phases->back() != line))
                    phases->push_back(line);
                if (line.starts_with("Program OK!") || line.starts_with("Program error!"))
                    outcome = line;
                return !outcome.empty();
            },
            30000);
        return outcome;
    }
    // The reason after the outcome, its lines joined, until the key map is back.
    std::string reason() {
        std::string text;
        // Each pass presses a key, waits for the status line to change and keeps the new text
        // without its prompt. The outcome itself is dismissed by the first key and so is not
        // collected. The limit of six ends the loop if the key map never comes back.
        for (int line = 0; line < 6; ++line) {
            std::string shown = session_->text_at(1, 25, 79);
            session_->send_keys({"x"});
            session_->wait_until([&] { return session_->text_at(1, 25, 79) != shown; });
            shown = session_->text_at(1, 25, 79);
            if (shown.starts_with(kIdleText)) break;
            text += shown.substr(0, shown.find(" | Press any key")) + " ";
        }
        return text;
    }

    // Members are destroyed in reverse order, so the session goes before the folder whose paths
    // its program was given.
    WorkingTempDir dir_;
    std::unique_ptr<TmuxSession> session_;
};

TEST_F(AltWEndToEnd, BacksUpTheMapTheKeypadHeldProgramsAndReadsBack) {
    start("");
    load("old.txt");
    ASSERT_TRUE(write().starts_with("Program OK!  | Press any key to continue"));
    session_->send_keys({"x"});
    ASSERT_TRUE(session_->wait_for_text(kIdleText)) << session_->text();
    // Listed after the first write, so that only the second write's backup counts as new.
    std::vector<std::string> before = names_in(backups());

    load("shop.txt");
    std::vector<std::string> phases;
    EXPECT_EQ(write(&phases).substr(0, 40), "Program OK!  | Press any key to continue");
    std::vector<std::string> added = new_names(backups(), before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NE(read_text(backups() / added[0]).find(kOldMap), std::string::npos)
        << read_text(backups() / added[0]);
    // Each phase showed its progress: the backup, the key codes written, the read-back.
    auto shown = [&phases](const char* start) {
        return std::any_of(phases.begin(), phases.end(),
                           [start](const std::string& p) { return p.starts_with(start); });
    };
    EXPECT_TRUE(shown("Write key code : ")) << ::testing::PrintToString(phases);
    EXPECT_TRUE(shown("Verify ...  ")) << ::testing::PrintToString(phases);
    // A read-out request follows the last programming run's closing pair.
    std::vector<std::string> trace = lines_of(read_text(dir_.path() + "/trace"));
    // Gives one more than the index of the last matching line, or 0 if there is none: base() of a
    // reverse iterator points just past the element, so a match at index 7 gives 8.
    auto last = [&trace](const char* line) {
        return std::find(trace.rbegin(), trace.rend(), line).base() - trace.begin();
    };
    EXPECT_GT(last("> EC"), last("> ED"));
    EXPECT_EQ(trace.end()[-1], "< FD");
}

TEST_F(AltWEndToEnd, AKeypadThatLosesAByteSaysProgramErrorAndNamesTheBackup) {
    start("--sim-fault drop:40");
    load("shop.txt");
    std::string outcome = write();
    EXPECT_TRUE(outcome.starts_with("Program error! key ")) << outcome;
    std::vector<std::string> added = new_names(backups(), {});
    ASSERT_EQ(added.size(), 1u);
    std::string why = reason();
    EXPECT_NE(why.find("the old map is in backup " + added[0]), std::string::npos) << why;
    EXPECT_TRUE(session_->wait_for_text(kIdleText)) << session_->text();
}

// Runs the program without a terminal, its state folder `state`; the exit status.
int run(const std::string& state, const std::string& arguments, std::string* err) {
    fs::path err_file = fs::path(state) / "err";
    // The shell opens the err file before the program runs, so its folder must already exist.
    fs::create_directories(state);
    std::string command = "XDG_STATE_HOME=" + state + " " + VRN718_BINARY + " " + arguments +
                          " </dev/null >/dev/null 2>" + err_file.string();
    int status = system(command.c_str());
    *err = read_text(err_file);
    // system returns a wait status, not the exit code; -1 stands for a command that did not exit
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(AltWEndToEnd, TheCommandLineSaysTheSameOfAKeypadThatLosesAByte) {
    std::string state = dir_.path() + "/state", err;
    std::string memory = " --sim-memory " + dir_.path() + "/keypad.mem";
    // Both runs share the memory file, so the second process finds the old map in the keypad. This
    // first write makes no backup, which leaves the second run's as the only one in the folder.
    ASSERT_EQ(run(state, memory + " --no-backup write old.txt", &err), 0) << err;
    EXPECT_EQ(run(state, memory + " --sim-fault drop:40 write shop.txt", &err), 1) << err;
    fs::path folder = fs::path(state) / "vrn718/backups";
    std::vector<std::string> added = new_names(folder, {});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NE(
        err.find("verify failed: the keypad holds a key map other than shop.txt; what it held "
                 "is in " +
                 (folder / added[0]).string()),
        std::string::npos)
        << err;
    EXPECT_NE(read_text(folder / added[0]).find(kOldMap), std::string::npos);
}

}  // namespace
