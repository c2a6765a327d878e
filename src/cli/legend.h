// SPDX-License-Identifier: GPL-3.0-or-later
// A printable sheet of keycap labels: the keypad at real size, one box per key in the keypad's
// own layout (blocks of 2, 5 and 4 columns, row 0 apart), its name in a corner and its caption, or
// else its content as a person reads it, with cut marks. One landscape sheet that fits both A4 and
// Letter.
#pragma once

#include <string>
#include <vector>

#include "files/snapshot.h"

namespace cli {

// The key pitch of a standard keyboard.
constexpr double kDefaultPitchMm = 19.05;

// The legend as an SVG document, and the keys whose label was cut to fit (set at the smallest
// readable size, an ellipsis where it was cut). False, with `error` saying why, when keys
// `pitch_mm` apart do not fit the sheet or are too small to hold a label.
bool draw_legend(const KeyMapSnapshot& map, const std::string& title, double pitch_mm,
                 std::string* svg, std::vector<std::string>* cut_keys, std::string* error);

}  // namespace cli
