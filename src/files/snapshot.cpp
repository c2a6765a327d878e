// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/snapshot.h"

#include <cstring>

#include "core/model/keymap.h"

namespace {

template <typename Set>
auto& grid_cell(Set& map, int cell) {
    // The spare cell lies outside the row by row numbering, so it is tested before the division.
    if (cell == SPARE_CELL) return map.key[SPARE_ROW][SPARE_COL];
    return map.key[cell / KEYPAD_COLS][cell % KEYPAD_COLS];
}

}  // namespace

int cell_row(int cell) {
    return cell == SPARE_CELL ? SPARE_ROW : cell / KEYPAD_COLS;
}
int cell_col(int cell) {
    return cell == SPARE_CELL ? SPARE_COL : cell % KEYPAD_COLS;
}

std::string cell_name(int cell) {
    if (cell == SPARE_CELL) return "spare";
    return {key_col_letter(cell_col(cell)), key_row_digit(cell_row(cell))};
}

int cell_from_name(const std::string& name) {
    // The comparison is exact, so "a0" finds nothing and gives -1.
    for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell)
        if (cell_name(cell) == name) return cell;
    return -1;
}

KeyMapSnapshot take_snapshot(const KEYMAP_SET& map) {
    KeyMapSnapshot snapshot{};
    snapshot.sysctrl = map.sysctrl;
    snapshot.mcrctrl = map.mcrctrl;
    for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell) {
        const KEYMAP& key = grid_cell(map, cell);
        CellContent& content = snapshot.cells[cell];
        content.attr = key.attr;
        content.length = content_length(key);
        memcpy(content.bytes, key.keyvalue, static_cast<size_t>(content.length));
        memcpy(content.caption, key.caption, CAPTION_SIZE);
    }
    return snapshot;
}

void apply_snapshot(const KeyMapSnapshot& snapshot, KEYMAP_SET* map) {
    map->sysctrl = snapshot.sysctrl;
    map->mcrctrl = snapshot.mcrctrl;
    for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell) {
        KEYMAP& key = grid_cell(*map, cell);
        const CellContent& content = snapshot.cells[cell];
        key.attr = content.attr;
        memset(key.keyvalue, 0, sizeof key.keyvalue);
        memcpy(key.keyvalue, content.bytes, static_cast<size_t>(content.length));
        memcpy(key.caption, content.caption, CAPTION_SIZE);
    }
}

KeyMapSnapshot empty_snapshot() {
    KeyMapSnapshot snapshot{};
    snapshot.sysctrl = NEW_SYSCTRL;
    snapshot.mcrctrl = NEW_MCRCTRL;
    return snapshot;
}
