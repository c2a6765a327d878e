// SPDX-License-Identifier: GPL-3.0-or-later
// A whole key map held apart from the grid, so two of them can be compared: the option bytes and
// the kind, content and caption of every cell that a key number reaches (the keypad's, and the
// spare).
#pragma once

#include <cstdint>
#include <string>

#include "core/model/keymap.h"

constexpr int SPARE_CELL = KEYPAD_CELLS;
constexpr int SNAPSHOT_CELLS = KEYPAD_CELLS + 1;

struct CellContent {
    uint8_t attr;
    int length;
    uint8_t bytes[255];
    char caption[CAPTION_SIZE];  // what the legend prints instead, NUL-terminated; empty for none
};

struct KeyMapSnapshot {
    uint8_t sysctrl;
    uint8_t mcrctrl;
    CellContent cells[SNAPSHOT_CELLS];
    int line[SNAPSHOT_CELLS] = {};  // the line of a text key map that gave each cell; 0 for none
};

// Cells are numbered row by row over the keypad (row * KEYPAD_COLS + column), the spare cell last.
int cell_row(int cell);
int cell_col(int cell);
// "A0" to "K5" (K5 is the cell without a key that key number 87 still reaches), "spare".
std::string cell_name(int cell);
// The cell of a name, or -1.
int cell_from_name(const std::string& name);

// A whole key map as a snapshot, and back (a cell the snapshot does not hold is left alone).
KeyMapSnapshot take_snapshot(const KEYMAP_SET& map);
void apply_snapshot(const KeyMapSnapshot& snapshot, KEYMAP_SET* map);

// An empty key map with the option bytes of a new program.
KeyMapSnapshot empty_snapshot();
