// The keypad, for the commands that run without the screen: programming it by the same byte
// sequence as Alt+W, and reading it out as Alt+R does.
#pragma once

#include <string>

#include "cli/snapshot.h"

namespace cli {

// Programs the keypad with the map. Refuses a map that does not fit as Alt+W does. With
// show_progress a bar on standard error follows the bytes sent.
bool program_keypad(const KeyMapSnapshot& map, bool show_progress, std::string* error);
// Reads the keypad's key map out.
bool read_keypad(KeyMapSnapshot* map, std::string* error);

}  // namespace cli
