// The composition root: brings up what the command line chose to stand in for the PC's keyboard
// controller: the simulated controller and keypad, or a real keypad behind serio_raw; and the
// link's trace file.
#pragma once

#include <string>

#include "platform/options.h"

namespace app {

// What could not be opened: the keypad (its device, or the simulated keypad's memory file) or the
// trace file.
enum class OpenFailure { kKeypad, kTrace };

// Empty on success; otherwise one line naming the file or device that could not be opened and
// the system's reason, and `failure`, if given, says which it was. Nothing is touched on the
// screen.
std::string open_backends(const platform::Options& options, OpenFailure* failure = nullptr);
// Back to a controller with nothing behind it and no trace; the trace file is closed.
void close_backends();

}  // namespace app
