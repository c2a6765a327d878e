// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what stands in for the PC (the back ends' options), the commands and their
// options.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/backends.h"
#include "pipeline/write.h"

namespace cli {

// The back ends' options, what is checked around a write (--no-verify, --no-backup,
// --backup-name), and the commands' own.
struct Options : app::BackendOptions, pipeline::WriteChecks {
    bool no_mouse = false;           // the screen asks the terminal for no mouse clicks
    bool check = false;              // apply: say what would change, send nothing
    bool show_diff = false;          // apply: show the key-by-key difference
    bool json = false;               // one JSON object on standard output with the result
    bool quiet = false;              // standard error only for a failure
    bool pitch_given = false;        // legend: --pitch was given
    double pitch_mm = 0;             // the legend's key pitch
    bool force = false;              // attach: even the only keyboard of a local login
    bool once = false;               // read: one read-out, not two that must agree
    bool backup_name_given = false;  // write, apply: --backup-name was given
    bool keep_given = false;         // backups prune: --keep was given
    long keep = 0;                   // the backups of each keypad that prune keeps
    // A command without the screen and its arguments ("write", "shop.kmp"); empty for the
    // full-screen program.
    std::vector<std::string> arguments;
};

// kComplete: `vrn718 --complete CWORD WORDS...`, the bash completion asking for the words that may
// stand at WORDS[CWORD] (cli/completion.h); not in the usage.
enum class Command { kRun, kHelp, kVersion, kUsageError, kComplete };

// Where an option belongs: to the back end (before a command that reaches the keypad, or the
// screen), to the screen alone, to the commands that take it (cli/commands.cpp), or anywhere.
enum class OptionScope { kBackEnd, kScreen, kCommand, kAnywhere };
// What an option's value is, so that it can be completed.
enum class OptionValue { kNone, kFile, kDevice, kFault, kMillimetres, kName, kCount };

// An option as the command line spells it: the table parse_options reads.
struct OptionSpelling {
    std::string_view name;
    OptionScope scope;
    OptionValue value;
};
std::vector<OptionSpelling> option_spellings();
// What --sim-fault takes, a word each: "absent", "nak:" (a count follows) ...
std::vector<std::string> fault_words();

// The usage text of the program's own options; the commands add theirs (cli::commands_usage).
extern const char kOptionsUsage[];
// The line that follows a usage error.
extern const char kHelpPointer[];

// Reads argv[1..argc-1] into `options`. For kUsageError `error` says in one line what was wrong.
Command parse_options(int argc, const char* const* argv, Options* options, std::string* error);

// The spelling of the command option that sets `given` ("--no-verify"); empty for none.
std::string_view command_option_name(bool Options::*given);

}  // namespace cli
