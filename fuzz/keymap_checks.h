// SPDX-License-Identifier: GPL-3.0-or-later
// What must hold of the key map after any image, however damaged, has been parsed into it. A
// breach stops the fuzzer at once.
#pragma once

#include <cstring>

#include "core/model/keymap.h"
#include "files/image.h"

namespace fuzz {

inline void require(bool condition) {
    if (!condition) __builtin_trap();
}

inline bool reachable(int row, int col) {
    return (row <= MAX_ROW && col <= MAX_COL) || (row == SPARE_ROW && col == SPARE_COL);
}

// No cell outside the keypad and the spare cell is touched, and nothing the parser stored can be
// taken for a marker.
inline void check_keymap(const KEYMAP_SET& map) {
    require(map.sysctrl < MARK_KEY && map.mcrctrl < MARK_KEY);
    static const KEYMAP untouched{};
    for (int row = 0; row < GRID_ROWS; ++row) {
        for (int col = 0; col < GRID_COLS; ++col) {
            const KEYMAP& key = map.key[row][col];
            if (!reachable(row, col)) {
                require(memcmp(&key, &untouched, sizeof key) == 0);
                continue;
            }
            require(key.attr < MARK_KEY);
            int length = content_length(key);
            require(length <= MAX_CONTENT && key.keyvalue[length] == 0);
            for (int n = 0; n < length; ++n) require(key.keyvalue[n] < MARK_KEY);
        }
    }
}

// The writer's image of whatever the parser left in the screen's key map parses back to the same
// key map.
inline void check_round_trip() {
    static uint8_t image[DISK_BUFF_SIZE];
    static KEYMAP before[GRID_ROWS][GRID_COLS];
    int length = sort_disk_buff(image, DISK_BUFF_SIZE, gKeymapSet);
    if (length < 0) return;
    require(image[length - 1] == MARK_END && length >= IMAGE_FIXED_LEN + 1);
    memcpy(before, gKey, sizeof gKey);
    uint8_t old_sysctrl = sysctrl;
    uint8_t old_mcrctrl = mcrctrl;
    sysctrl = mcrctrl = 0;
    for (int row = 0; row < GRID_ROWS; ++row)
        for (int col = 0; col < GRID_COLS; ++col)
            if (reachable(row, col)) gKey[row][col] = {};
    require(parse_disk_buff(image, length, READOUT_SCAN_LIMIT, false, gKeymapSet) == length - 1);
    require(sysctrl == old_sysctrl && mcrctrl == old_mcrctrl);
    for (int row = 0; row < GRID_ROWS; ++row) {
        for (int col = 0; col < GRID_COLS; ++col) {
            if (!reachable(row, col)) continue;
            const KEYMAP& key = gKey[row][col];
            const KEYMAP& old = before[row][col];
            int length_now = content_length(key);
            require(key.attr == old.attr && length_now == content_length(old));
            require(memcmp(key.keyvalue, old.keyvalue, static_cast<size_t>(length_now)) == 0);
        }
    }
}

}  // namespace fuzz
