// SPDX-License-Identifier: GPL-3.0-or-later
// Backups of what a keypad held before it was programmed, in the text form, one file each in the
// state folder's backups/ (named by the host, the keypad and the UTC time:
// till3-sim-20250314T101502Z.txt, so that the backups of many tills can share a folder).
#pragma once

#include <string>

#include "files/snapshot.h"

namespace pipeline {

// $XDG_STATE_HOME/vrn718/backups, else ~/.local/state/vrn718/backups; empty when neither
// variable holds an absolute path.
std::string backup_folder();

// What a backup's name begins with: `chosen` (--backup-name) when given, else the host's name (up
// to its first dot) and the keypad's, the device's file name or "sim" for the simulated keypad:
// "till3-serio_raw0".
std::string backup_label(const std::string& device, const std::string& chosen);

// Saves the map as a new backup file of the keypad, readable by its owner only (0600 less the
// umask), creating the folders when needed (0700); never replaces a file (a second backup within
// the same second gets "-2" and so on). On failure `error` names the file or folder and the reason,
// and nothing is left behind.
bool save_backup(const KeyMapSnapshot& map, const std::string& label, std::string* path,
                 std::string* error);

}  // namespace pipeline
