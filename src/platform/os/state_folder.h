// SPDX-License-Identifier: GPL-3.0-or-later
// The program's state folder in the user's home, as the XDG rules place it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Where the program keeps its state: $XDG_STATE_HOME/vrn718, else ~/.local/state/vrn718. A
// variable that is empty or holds a relative path is ignored, as the XDG rules ask; empty when
// neither variable gives a folder.
std::string state_folder();
// Creates the folders of `path` that are missing, each readable by its owner only (0700), as the
// XDG rules ask of a state folder, walking the path as platform/os/safe_path.h does. The state
// folder and every folder below it on `path` must be the program's own, as ssh asks of ~/.ssh: a
// real folder, not a link, owned by the effective user and not writable by group or others. False,
// with `error` naming the folder and the reason (and, under sudo with the caller's HOME kept,
// which variable to set), when one cannot be made or is not the program's own. `created`, when
// given, gets the folders it made, outermost first.
bool make_private_folders(const std::string& path, std::string* error,
                          std::vector<std::string>* created = nullptr);
// Removes the folders make_private_folders made, innermost first, as far as they are empty.
void remove_created_folders(const std::vector<std::string>& created);
// What to do when there is no state folder.
constexpr const char* kNoStateFolderHint = "set XDG_STATE_HOME or HOME to an absolute path";
// The simulated keypad's memory file in the state folder (keypad.mem); empty without one.
std::string default_sim_memory_path();

}  // namespace platform
