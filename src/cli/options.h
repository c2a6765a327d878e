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
    bool backup_name_given = false;  // write, apply: --backup-name was given
    // A command without the screen and its arguments ("write", "shop.kmp"); empty for the
    // full-screen program.
    std::vector<std::string> arguments;
};

enum class Command { kRun, kHelp, kVersion, kUsageError };

// The usage text of the program's own options; the commands add theirs (cli::commands_usage).
extern const char kOptionsUsage[];
// The line that follows a usage error.
extern const char kHelpPointer[];

// Reads argv[1..argc-1] into `options`. For kUsageError `error` says in one line what was wrong.
Command parse_options(int argc, const char* const* argv, Options* options, std::string* error);

// The spelling of the command option that sets `given` ("--no-verify"); empty for none.
std::string_view command_option_name(bool Options::*given);

}  // namespace cli
