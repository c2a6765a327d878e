// SPDX-License-Identifier: GPL-3.0-or-later
// The composition root: brings up what the command line chose to stand in for the PC's keyboard
// controller: the simulated controller and keypad, or a real keypad behind serio_raw; and the
// link's trace file.
#pragma once

#include <string>

#include "sim/fault.h"

namespace app {

// What could not be opened: the keypad (its device, or a simulated keypad that another program
// has), the trace file, or another file (the simulated keypad's memory file or its folder).
// What stands in for the PC's keyboard controller, as the command line chose it.
struct BackendOptions {
    std::string sim_memory;  // memory file of the simulated keypad (a default when not given)
    sim::Fault sim_fault;    // its fault; the n of nak:N, silent:N, cut:N and drop:N
    std::string device;      // serio_raw device of a real keypad; empty for the simulated one
    std::string trace;       // log of the bytes on the keypad link; empty for none
};

enum class OpenFailure { kKeypad, kTrace, kFile };

// Empty on success; otherwise one line naming the file or device that could not be opened and
// the system's reason, and `failure`, if given, says which it was. Nothing is touched on the
// screen.
std::string open_backends(const BackendOptions& options, OpenFailure* failure = nullptr);
// Back to a controller with nothing behind it and no trace; the trace file is closed. Empty, or
// "FILE: the trace could not be written (reason)" when a line of it or its close failed.
std::string close_backends();

}  // namespace app
