// The commands that run without the screen: write, read, verify, diff, show and convert.
#pragma once

#include "platform/options.h"

namespace cli {

// Runs the command named by options.arguments; returns the exit status: 0 on success, 1 on a
// failure or a difference, 2 on bad usage. Messages go to standard error, data to standard output.
int run_command(const platform::Options& options);

}  // namespace cli
