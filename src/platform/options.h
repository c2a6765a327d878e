// The command line: what stands in for the PC (the simulated keypad or a real one, the link log).
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class SimFault { kNone, kAbsent, kStuck, kNak, kSilent, kCut };

struct Options {
    std::string sim_memory;  // memory file of the simulated keypad (a default when not given)
    SimFault sim_fault = SimFault::kNone;
    int sim_fault_count = 0;  // the N of nak:N, silent:N and cut:N
    std::string device;       // serio_raw device of a real keypad; empty for the simulated one
    std::string trace;        // log of the bytes on the keypad link; empty for none
    bool no_verify = false;   // write without reading the keypad back
    // A command without the screen and its arguments ("write", "shop.kmp"); empty for the
    // full-screen program.
    std::vector<std::string> arguments;
};

enum class Command { kRun, kHelp, kVersion, kUsageError };

extern const char kUsage[];

// Reads argv[1..argc-1] into `options`. For kUsageError `error` says in one line what was wrong.
Command parse_options(int argc, const char* const* argv, Options* options, std::string* error);

// $XDG_STATE_HOME/vrn718/keypad.mem, else ~/.local/state/vrn718/keypad.mem; empty when neither
// variable is set.
std::string default_sim_memory_path();

}  // namespace platform
