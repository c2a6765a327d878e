// SPDX-License-Identifier: GPL-3.0-or-later
// Key maps in files, for the commands that run without the screen: a key map file holds one key
// map image; a text key map holds the readable form. The two are told apart by content: an image
// begins with its configuration marker, a text key map with text. The name "-" stands for
// standard input or output.
#pragma once

#include <string>
#include <vector>

#include "files/snapshot.h"

namespace cli {

enum class MapForm { kImage, kText };

constexpr const char* kStandardStream = "-";

// The name a file goes by in messages: "(standard input)" or "(standard output)" for "-".
std::string shown_name(const std::string& path, bool output);

// Reads a key map file or a text key map; `form` (when given) tells which it was. On failure
// `error` names the file and the reason.
bool load_map(const std::string& path, KeyMapSnapshot* snapshot, std::string* error,
              MapForm* form = nullptr);
// Every mistake in the map, "file:line:column: expected ..." for the text form; empty when it
// loads.
std::vector<std::string> map_mistakes(const std::string& path);

// The form a file name asks for: text when it ends in ".txt".
MapForm form_for_name(const std::string& path);
// Writes `bytes` as the file `path`, or to standard output for "-", replacing an old file only
// once the new one is complete.
bool write_output(const std::string& path, const std::string& bytes, std::string* error);
// Writes the map in `form`, replacing an old file only once the new one is complete. A key map
// file is never written to a terminal.
bool save_map(const std::string& path, MapForm form, const KeyMapSnapshot& snapshot,
              std::string* error);

// What the map loses in `form`, for a warning: a key map file holds no captions ("OUT: a key map
// file holds no captions; those of A0, B3 were left out"); empty when it loses nothing.
std::string what_the_form_drops(const KeyMapSnapshot& snapshot, MapForm form,
                                const std::string& name);

}  // namespace cli
