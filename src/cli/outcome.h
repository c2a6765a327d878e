// SPDX-License-Identifier: GPL-3.0-or-later
// What a command without the screen did: its exit status, its message for standard error and its
// result for --json.
#pragma once

#include <string>

#include "cli/options.h"
#include "pipeline/outcome.h"

namespace cli {

// The outcome of a run on the keypad is the pipeline's; a command fills in the same record.
using pipeline::fail;
using pipeline::Outcome;
using pipeline::Status;

// Prints the outcome: the differences on standard output and the JSON object there with --json
// (then only that), the message on standard error unless --quiet holds back all but a failure.
// Returns the exit status.
int report(const Outcome& outcome, const Options& options, const char* command, long bytes_sent,
           double seconds);

}  // namespace cli
