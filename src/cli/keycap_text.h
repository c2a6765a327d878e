// SPDX-License-Identifier: GPL-3.0-or-later
// A key's content as a person reads it on its keycap: an ASCII string as its characters, a
// scan-code macro by its key names, a lock or level by name; or the caption it was given.
#pragma once

#include <string>
#include <vector>

#include "files/snapshot.h"

namespace cli {

// The word that stands for a layer separator, alone or inside a word of ASCII text.
constexpr const char* kLayerMark = "\u2039layer\u203A";

// The words of the content, in UTF-8, to be set with a space between them; none for a key
// without content.
//   ascii "Total\r"      Total↵
//   ascii "a\tb c"       a‹TAB›b c        (control characters by their names)
//   ascii "x\d\l"        x‹delay›‹layer›
//   scan E0 75 E1 12     UpA LSH↑         (E0 joins the key after it; ↑ marks a release)
//   special Num          Num Lock
//   special M4           Shift M4
std::vector<std::string> keycap_words(const CellContent& content);

// What the key's label shows, a layer a line, each layer's words to be set with a space between
// them: its caption, broken where it breaks, when it has one; else its content, a layer per layer
// separator. None for a key without either.
std::vector<std::vector<std::string>> keycap_layers(const CellContent& content);

// The number of characters in a UTF-8 string, as a monospaced font sets them.
int glyph_count(const std::string& utf8);

}  // namespace cli
