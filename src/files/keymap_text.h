// SPDX-License-Identifier: GPL-3.0-or-later
// The readable text form of a key map, for review and version control:
//
//   # vrn718 key map
//   options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0x00 mcrctrl=0x0F
//   A0 scan E0 75 1C  # 0E0 UpA (A)
//   B0 ascii "PLU 1001\r" caption "Coffee"
//   C0 special Num
//   spare kind 0 41
//
// One line per cell with a kind, content or caption, in grid order, the spare cell last. Scan codes
// are hex bytes (their labels follow in a comment); ASCII is a quoted string with \r (Enter), \d
// (delay), \l (layer separator), \\, \" and \xNN; special codes are named (Caps, Num, Scroll, M1 to
// M15); whatever else a key map can hold is written as "kind N" and hex bytes. A line may end with
// caption "TEXT", what the legend prints for the key: a string as the content's, UTF-8, \l between
// layers; only the text form holds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/keymap.h"
#include "files/snapshot.h"

// The names of the options line for the bits of sysctrl that have a meaning of their own.
struct NamedOptionBit {
    const char* name;
    uint8_t mask;
};
inline constexpr NamedOptionBit kNamedOptionBits[] = {{"beep", SYS_BEEP_ENABLE},
                                                      {"send-break-code", SYS_SEND_BREAK_CODE},
                                                      {"beep-nop-key", SYS_BEEP_NOP_KEY}};

std::string format_keymap_text(const KeyMapSnapshot& snapshot);
// One cell's kind, content and caption as its line in the text form has them, without the key's
// name.
std::string describe_cell(const CellContent& content);

// Where a text key map went wrong, for a reader that shows it in its own words.
struct TextError {
    int line;
    int column;
    std::string expected;
};

// Parses a text key map. The options line may be left out or give only some options: the others
// keep the values of a new keypad (0x03 and 0x0F). A UTF-8 byte-order mark and CRLF line ends are
// taken. On an error, `error` names the file, line and column of the first mistake and what was
// expected (and `where` holds them, if given), and `snapshot` is left as it was.
bool parse_keymap_text(std::string_view text, const std::string& file_name,
                       KeyMapSnapshot* snapshot, std::string* error, TextError* where = nullptr);
// Every mistake of a text key map, one "file:line:column: expected ..." each; empty for none.
std::vector<std::string> keymap_text_mistakes(std::string_view text, const std::string& file_name);
