// Backups of what a keypad held before it was programmed, in the text form, one file each in the
// state folder's backups/ (named by the keypad and the UTC time: sim-20250314T101502Z.txt).
#pragma once

#include <string>
#include <vector>

#include "cli/snapshot.h"

namespace cli {

// $XDG_STATE_HOME/vrn718/backups, else ~/.local/state/vrn718/backups; empty when neither
// variable is set.
std::string backup_folder();

// The keypad's part of a backup's name: the device's file name ("serio_raw0"), or "sim" for the
// simulated keypad.
std::string keypad_name(const std::string& device);

// Saves the map as a new backup file of the keypad, creating the folder when needed; never
// replaces a file (a second backup within the same second gets "-2" and so on). On failure
// `error` names the file or folder and the reason, and nothing is left behind.
bool save_backup(const KeyMapSnapshot& map, const std::string& keypad, std::string* path,
                 std::string* error);

// The paths of the backup files, newest first; none when the folder does not exist.
bool list_backups(std::vector<std::string>* paths, std::string* error);

}  // namespace cli
