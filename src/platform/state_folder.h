// The program's state folder in the user's home, as the XDG rules place it.
#pragma once

#include <string>

namespace platform {

// Where the program keeps its state: $XDG_STATE_HOME/vrn718, else ~/.local/state/vrn718. A
// variable that is empty or holds a relative path is ignored, as the XDG rules ask; empty when
// neither variable gives a folder.
std::string state_folder();
// Creates the folders of `path` that are missing, each readable by its owner only (0700), as the
// XDG rules ask of a state folder. False, with `error` naming the folder and the reason, when one
// cannot be made.
bool make_private_folders(const std::string& path, std::string* error);
// What to do when there is no state folder.
constexpr const char* kNoStateFolderHint = "set XDG_STATE_HOME or HOME to an absolute path";
// The simulated keypad's memory file in the state folder (keypad.mem); empty without one.
std::string default_sim_memory_path();

}  // namespace platform
