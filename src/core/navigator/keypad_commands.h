// SPDX-License-Identifier: GPL-3.0-or-later
// Alt+W and Alt+R on the screen: the questions, the progress and the outcome on the status and
// counter lines around the write pipeline (backup, programming, read-back) and the link's
// read-out.
#pragma once

#include "pipeline/write.h"

// What Alt+W checks around the programming, as given at start (--no-backup, --no-verify,
// --backup-name); a backup and a read-back until then.
void set_write_checks(const pipeline::WriteChecks& checks);

// Asks, backs the keypad up, programs it, reads it back and reports on the status line.
void write_keyboard_data();

// Asks, reads the keypad's key map out into the program and reports on the status line. 1 when
// the user declined at the question, 0 otherwise.
int read_keyboard_data();
