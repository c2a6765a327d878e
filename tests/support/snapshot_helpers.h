// SPDX-License-Identifier: GPL-3.0-or-later
// Building key map snapshots in tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "files/snapshot.h"

// Sets one cell of a snapshot by its name and compares two snapshots by option bytes, kinds and
// contents; the bytes given must fit the cell's array.
inline void set_cell(KeyMapSnapshot* snapshot, const std::string& name, uint8_t kind,
                     const std::vector<uint8_t>& bytes) {
    CellContent& c = snapshot->cells[cell_from_name(name)];
    c.attr = kind;
    c.length = static_cast<int>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), c.bytes);
}

inline bool same_snapshot(const KeyMapSnapshot& a, const KeyMapSnapshot& b) {
    if (a.sysctrl != b.sysctrl || a.mcrctrl != b.mcrctrl) return false;
    for (int i = 0; i < SNAPSHOT_CELLS; ++i) {
        const CellContent &x = a.cells[i], &y = b.cells[i];
        // Lengths are compared first, so std::equal reads the same count from both; bytes past the
        // length are ignored.
        if (x.attr != y.attr || x.length != y.length ||
            !std::equal(x.bytes, x.bytes + x.length, y.bytes))
            return false;
    }
    return true;
}
