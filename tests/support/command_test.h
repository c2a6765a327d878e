// SPDX-License-Identifier: GPL-3.0-or-later
// The commands without the screen run in this process against the simulated keypad, its memory
// and the state folder (backups) in a temporary folder, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "platform/terminal/clock.h"
#include "sim/keypad_memory.h"
#include "support/temp_dir.h"

// This machine's name up to its first dot, as backups are named.
inline std::string host_name() {
    // One byte less than the buffer is offered, so the last one stays zero and ends the string
    // even if a long name is cut off without a terminator.
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    // Without a dot strcspn() gives the full length; "box.lan" gives 3, hence "box".
    return std::string(host, strcspn(host, "."));
}

constexpr char kOptions[] =
    "options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0x00 mcrctrl=0x0F\n";

class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp() puts the folder's real name over the X's.
        char folder[] = "/tmp/vrn718-commands-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        platform::set_clock(&clock_);
        // The old value is copied before setenv() runs, since that call may invalidate the pointer
        // from getenv(). had_state_ tells a variable that was set but empty from one that was not
        // set at all, so TearDown() can restore either.
        const char* state = getenv("XDG_STATE_HOME");
        if (state) saved_state_ = state;
        had_state_ = state != nullptr;
        setenv("XDG_STATE_HOME", path("state").c_str(), 1);
    }
    void TearDown() override {
        // clock_ is a member of this fixture, so it must be taken out of use before the fixture is
        // destroyed.
        platform::set_clock(nullptr);
        if (had_state_)
            setenv("XDG_STATE_HOME", saved_state_.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
        std::string command = "rm -rf '" + folder_ + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    void write_file(const std::string& name, const std::string& bytes) const {
        // Binary mode and an explicit size keep zero bytes and line ends as given.
        FILE* f = fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string read_file(const std::string& name) const { return read_text(path(name)); }

    // Runs `vrn718 [--sim-fault FAULT] --sim-memory keypad.mem ARGS...` in this process.
    int run(std::vector<std::string> args, const std::string& fault = "") {
        std::vector<std::string> words = {"vrn718", "--sim-memory", path("keypad.mem")};
        if (!fault.empty()) words.insert(words.end(), {"--sim-fault", fault});
        words.insert(words.end(), args.begin(), args.end());
        std::vector<const char*> argv;
        argv.reserve(words.size());
        // argv only points into words, so words must be complete by now and stay unchanged until
        // the command has run.
        for (const std::string& w : words) argv.push_back(w.c_str());
        cli::Options options;
        std::string error;
        EXPECT_EQ(cli::parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error),
                  cli::Command::kRun)
            << error;
        // Capture starts after parsing, so out_ and err_ hold the output of run_command() alone.
        // Each run replaces them.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = cli::run_command(options);
        out_ = testing::internal::GetCapturedStdout();
        err_ = testing::internal::GetCapturedStderr();
        return status;
    }

    bool keypad_is_new() const {
        sim::Memory memory;
        std::string error;
        // A file that cannot be loaded also counts as not new.
        return sim::load_memory_file(path("keypad.mem"), &memory, &error) &&
               memory == sim::new_keypad_memory();
    }

    // The paths of the backups as the listing gives them, newest first: each line ends with one.
    std::vector<std::string> backups() {
        // This is a run() too: read out_ and err_ of an earlier command before calling it.
        EXPECT_EQ(run({"backups"}), 0) << err_;
        std::vector<std::string> paths;
        // The last line's newline brings start to the end of the text and ends the loop; an empty
        // listing gives no paths.
        for (size_t start = 0; start < out_.size(); start = out_.find('\n', start) + 1) {
            std::string line = out_.substr(start, out_.find('\n', start) - start);
            // The path follows the last pair of blanks, so single blanks inside it are kept.
            paths.push_back(line.substr(line.rfind("  ") + 2));
        }
        return paths;
    }

    std::string folder_;
    platform::VirtualClock clock_;
    std::string out_, err_;
    std::string saved_state_;
    bool had_state_ = false;
};
