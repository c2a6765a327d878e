// The command line: what stands in for the PC (the simulated keypad or a real one, the link log).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class SimFault { kNone, kAbsent, kStuck, kNak, kSilent, kCut };

struct Options {
    std::string sim_memory;  // memory file of the simulated keypad (a default when not given)
    SimFault sim_fault = SimFault::kNone;
    int sim_fault_count = 0;   // the N of nak:N, silent:N and cut:N
    std::string device;        // serio_raw device of a real keypad; empty for the simulated one
    std::string trace;         // log of the bytes on the keypad link; empty for none
    bool no_verify = false;    // write or apply without reading the keypad back
    bool no_mouse = false;     // the screen asks the terminal for no mouse clicks
    bool no_backup = false;    // write or apply without saving what the keypad held
    bool check = false;        // apply: say what would change, send nothing
    bool show_diff = false;    // apply: show the key-by-key difference
    bool json = false;         // one JSON object on standard output with the result
    bool quiet = false;        // standard error only for a failure
    bool pitch_given = false;  // legend: --pitch was given
    double pitch_mm = 0;       // the legend's key pitch
    // A command without the screen and its arguments ("write", "shop.kmp"); empty for the
    // full-screen program.
    std::vector<std::string> arguments;
};

enum class Command { kRun, kHelp, kVersion, kUsageError };

// The usage text of the program's own options; the commands add theirs (cli::commands_usage).
extern const char kUsage[];
// The line that follows a usage error.
extern const char kHelpPointer[];

// Reads argv[1..argc-1] into `options`. For kUsageError `error` says in one line what was wrong.
Command parse_options(int argc, const char* const* argv, Options* options, std::string* error);

// The spelling of the command option that sets `given` ("--no-verify"); empty for none.
std::string_view command_option_name(bool Options::*given);

// Where the program keeps its state: $XDG_STATE_HOME/vrn718, else ~/.local/state/vrn718; empty
// when neither variable is set.
std::string state_folder();
// The simulated keypad's memory file in the state folder (keypad.mem); empty without one.
std::string default_sim_memory_path();

}  // namespace platform
