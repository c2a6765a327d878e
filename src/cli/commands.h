// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that run without the screen (apply, write, read, show ...): one table holds each
// command's arguments, the options it takes, whether it needs the keypad and its usage line.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

namespace cli {

// Runs the command named by options.arguments; returns its exit status (cli::Status): 0 success,
// 1 the maps differ, 2 bad usage, 3 the keypad or link failed, 4 a file failed; 128 + N when the
// signal N asked the program to end while SIGINT, SIGTERM and SIGHUP were caught
// (platform::StopOnSignals). Messages go to standard error, data to standard output.
int run_command(const Options& options);

// A usage error: `message` and the pointer to --help on standard error; returns status 2.
int usage_error(const std::string& message);

// Whether `name` is one of the commands (so not a key map file for the screen).
bool is_command_name(const std::string& name);

// The usage text of the commands, their options and the exit statuses; it follows
// kOptionsUsage in --help.
std::string commands_usage();

// A command as the command table holds it, for the completion: its name ("backups prune"), its
// arguments' names ("A B", "[PORT]"), the command options it takes, and whether it may reach the
// keypad (and so takes the back end's options).
struct CommandSpelling {
    std::string name;
    std::string arguments;
    std::vector<std::string> options;
    bool reaches_keypad;
};
std::vector<CommandSpelling> command_spellings();

// For the full-screen program: "--json goes with ..." for the first option given that belongs to
// the commands alone (the screen's Alt+W takes --no-verify, --no-backup and --backup-name);
// empty when there is none.
std::string misplaced_option(const Options& options);

}  // namespace cli
