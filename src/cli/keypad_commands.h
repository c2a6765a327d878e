// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that reach the keypad: apply, write, read, verify, and diff when one side is the
// keypad. Each fills in its outcome; the caller has the back end open and prints the outcome.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/outcome.h"
#include "pipeline/write.h"

namespace cli {

using Arguments = std::vector<std::string>;

// The word that names what the keypad holds where a command takes a map.
constexpr const char* kKeypadWord = pipeline::kKeypadSide;

void apply_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                   Outcome* outcome);
void write_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                   Outcome* outcome);
void read_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                  Outcome* outcome);
void verify_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                    Outcome* outcome);
void diff_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                  Outcome* outcome);

}  // namespace cli
