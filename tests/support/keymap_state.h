// SPDX-License-Identifier: GPL-3.0-or-later
// The whole of what a key map image carries, taken at once, to compare a key map after a command
// with what it should be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/keymap.h"

struct KeymapState {
    uint8_t sysctrl, mcrctrl;
    uint8_t attr[GRID_ROWS][GRID_COLS];
    std::vector<uint8_t> content[GRID_ROWS][GRID_COLS];

    static KeymapState now();
    void set(int row, int col, uint8_t kind, const std::vector<uint8_t>& bytes);
};

// Every difference between the key map now and `expected`, each a failure naming `context`.
void expect_keymap(const KeymapState& expected, const std::string& context);
