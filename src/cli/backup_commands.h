// SPDX-License-Identifier: GPL-3.0-or-later
// The backups a keypad's programming left (cli/backups.h): listed with their time, host, device
// and keys, put back on the keypad as apply would, and pruned to the newest of each keypad.
#pragma once

#include "cli/keypad_commands.h"
#include "cli/options.h"
#include "cli/outcome.h"

namespace cli {

// backups: newest first, one line each (with --json, an object each in "backups").
void backups_command(const Arguments& args, const Options& options, LINK_PORT&, Outcome* outcome);
// backups restore [N|FILE]: apply of the Nth newest backup of this keypad (1 by default), or of
// FILE.
void restore_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                     Outcome* outcome);
// backups prune --keep N: removes all but the newest N backups of each keypad.
void prune_command(const Arguments& args, const Options& options, LINK_PORT&, Outcome* outcome);

}  // namespace cli
