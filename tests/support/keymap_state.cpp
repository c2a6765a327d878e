// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/keymap_state.h"

#include <gtest/gtest.h>

// Copies the global key map (the two option bytes, and the kind and content of each grid cell) and
// compares it with an expected state. now() takes a copy, set() changes one cell of such a copy,
// and expect_keymap() takes a fresh one and reports differences cell by cell, going on after a
// mismatch.
KeymapState KeymapState::now() {
    KeymapState s{::sysctrl, ::mcrctrl, {}, {}};
    for (int row = 0; row < GRID_ROWS; ++row) {
        for (int col = 0; col < GRID_COLS; ++col) {
            const KEYMAP& key = gKey[row][col];
            s.attr[row][col] = key.attr;
            // Takes only the content_length() bytes, so leftovers behind the content do not count
            // as a difference.
            s.content[row][col].assign(key.keyvalue, key.keyvalue + content_length(key));
        }
    }
    return s;
}

void KeymapState::set(int row, int col, uint8_t kind, const std::vector<uint8_t>& bytes) {
    attr[row][col] = kind;
    content[row][col] = bytes;
}

void expect_keymap(const KeymapState& expected, const std::string& context) {
    KeymapState actual = KeymapState::now();
    EXPECT_EQ(actual.sysctrl, expected.sysctrl) << context;
    EXPECT_EQ(actual.mcrctrl, expected.mcrctrl) << context;
    for (int row = 0; row < GRID_ROWS; ++row) {
        for (int col = 0; col < GRID_COLS; ++col) {
            EXPECT_EQ(actual.attr[row][col], expected.attr[row][col])
                << context << ": kind of row " << row << " col " << col;
            EXPECT_EQ(actual.content[row][col], expected.content[row][col])
                << context << ": content of row " << row << " col " << col;
        }
    }
}
