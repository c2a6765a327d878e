// Key maps in files, for the commands that run without the screen: a key map file holds one key
// map image; a text key map holds the readable form. The two are told apart by content: an image
// begins with its configuration marker.
#pragma once

#include <cstdint>
#include <string>

#include "cli/snapshot.h"

namespace cli {

// Reads a key map file or a text key map. On failure `error` names the file and the reason.
bool load_map(const std::string& path, KeyMapSnapshot* snapshot, std::string* error);
// Writes the map as text when the name ends in ".txt", else as a key map file, replacing an old
// file only once the new one is complete.
bool save_map(const std::string& path, const KeyMapSnapshot& snapshot, std::string* error);

// The key map grid emptied and laid out, the memory counters set, the option bytes as new.
void start_empty_keymap();
// The map an image describes, parsed into an empty key map.
KeyMapSnapshot snapshot_from_image(const uint8_t* image, int size, int scan_limit,
                                   bool readout_conversion);

}  // namespace cli
