// Building key map snapshots in tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "cli/snapshot.h"

inline void set_cell(cli::KeyMapSnapshot* snapshot, const std::string& name, uint8_t kind,
                     const std::vector<uint8_t>& bytes) {
    cli::CellContent& c = snapshot->cells[cli::cell_from_name(name)];
    c.attr = kind;
    c.length = static_cast<int>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), c.bytes);
}

inline bool same_snapshot(const cli::KeyMapSnapshot& a, const cli::KeyMapSnapshot& b) {
    if (a.sysctrl != b.sysctrl || a.mcrctrl != b.mcrctrl) return false;
    for (int i = 0; i < cli::SNAPSHOT_CELLS; ++i) {
        const cli::CellContent &x = a.cells[i], &y = b.cells[i];
        if (x.attr != y.attr || x.length != y.length ||
            !std::equal(x.bytes, x.bytes + x.length, y.bytes))
            return false;
    }
    return true;
}
