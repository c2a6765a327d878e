// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/keymap.h"

#include <cstring>

// Holds the program's key map and the rules for reading, measuring, clearing and comparing one.
// gKey, sysctrl and mcrctrl are references into this object, so assigning or emptying the whole
// set changes them too. Key numbers reach their cells through a table built at compile time, and
// the memory count goes through the same table. A second copy, filled by note_keymap_kept, is what
// later changes are measured against.
KEYMAP_SET gKeymapSet = {{}, NEW_SYSCTRL, NEW_MCRCTRL};
KEYMAP (&gKey)[GRID_ROWS][GRID_COLS] = gKeymapSet.key;
uint8_t& sysctrl = gKeymapSet.sysctrl;
uint8_t& mcrctrl = gKeymapSet.mcrctrl;

namespace {

constexpr int org_col = 20;
constexpr int org_row = 4;

struct GridCell {
    uint8_t row, col;
};

// Key numbers 8c + 2 to 8c + 7 are the six rows of column c; all others share the spare cell.
constexpr auto kKeyLayout = [] {
    struct {
        GridCell cells[KEY_NUMBERS];
    } table{};
    for (int k = 0; k < KEY_NUMBERS; ++k) {
        // Numbers 8c and 8c + 1 give rows -2 and -1 and so go to the spare cell. Number 87 gives
        // row 5, column 10; number 88 gives column 11, past the last one, and is spare again.
        int row = k % 8 - 2;
        int col = k / 8;
        if (row >= 0 && col <= MAX_COL)
            table.cells[k] = {static_cast<uint8_t>(row), static_cast<uint8_t>(col)};
        else
            table.cells[k] = {SPARE_ROW, SPARE_COL};
    }
    return table;
}();

// Columns advance by 3, and by 3 more between the blocks; rows by 1, and by 1 more below row 0.
constexpr int col_step = 3;
// Column 7 has two gaps to its left: 20 + 3 * (7 + 2) = 47.
constexpr uint8_t column_pos(int col) {
    return static_cast<uint8_t>(org_col + col_step * (col + gaps_before_col(col)));
}
constexpr uint8_t row_pos(int row) {
    return static_cast<uint8_t>(org_row + row + gaps_before_row(row));
}
static_assert(column_pos(2) == 29 && column_pos(7) == 47 && column_pos(MAX_COL) == 56);
static_assert(row_pos(1) == 6 && row_pos(MAX_ROW) == 10);

}  // namespace

int position_key(int key_number) {
    if (key_number < 0 || key_number >= KEY_NUMBERS) return -1;
    const GridCell& cell = kKeyLayout.cells[key_number];
    // Number 87 gives (5 << 8) + 10 = 1290; callers take the row with >> 8 and the column with &
    // 0xFF.
    return (cell.row << 8) + cell.col;
}

const KEYMAP* key_of_number(int key_number, const KEYMAP_SET& map) {
    int cell = position_key(key_number);
    if (cell < 0) return nullptr;
    return &map.key[cell >> 8][cell & 0xFF];
}

KEYMAP* key_of_number(int key_number, KEYMAP_SET& map) {
    // The const taken off here is only the one added for the call; map itself is not const.
    return const_cast<KEYMAP*>(key_of_number(key_number, static_cast<const KEYMAP_SET&>(map)));
}

void init_kb_map_table() {
    for (int i = 0; i <= MAX_ROW; ++i) {
        for (int j = 0; j <= MAX_COL; ++j) {
            KEYMAP& key = gKey[i][j];
            key.pos[0] = column_pos(j);
            key.pos[1] = row_pos(i);
            key.symbol[0] = key_col_letter(j);
            key.symbol[1] = key_row_digit(i);
            key.symbol[2] = 0;
        }
    }
    // The loops have labelled this corner like a key; an empty symbol marks it as none.
    gKey[MAX_ROW][MAX_COL].symbol[0] = 0;
}

int content_length(const KEYMAP& key) {
    // The search stops before the last byte of keyvalue, so a content without a 0 in its first 255
    // bytes counts as 255.
    const void* end = memchr(key.keyvalue, 0, MAX_CONTENT);
    return end ? static_cast<int>(static_cast<const uint8_t*>(end) - key.keyvalue) : MAX_CONTENT;
}

namespace {

// Goes by key numbers, not cells: 66 numbers have a cell of their own and the other 62 share the
// spare one, so a single byte there costs 62. The edited cell is known by its address, so it must
// lie in this very map; a null pointer matches no cell.
int memory_left(const KEYMAP_SET& map, const KEYMAP* edited, int edited_length) {
    int left = KEYPAD_CONTENT_MEMORY;
    for (int k = 0; k < KEY_NUMBERS; ++k) {
        const KEYMAP* key = key_of_number(k, map);
        left -= key == edited ? edited_length : content_length(*key);
    }
    return left;
}

}  // namespace

int content_memory_left(const KEYMAP_SET& map) {
    return memory_left(map, nullptr, 0);
}

int content_memory_left(const KEYMAP_SET& map, const KEYMAP& edited, int length) {
    return memory_left(map, &edited, length);
}

void clear_key(KEYMAP& key) {
    key.attr = NO_DEFINE;
    memset(key.keyvalue, 0, sizeof key.keyvalue);
    memset(key.caption, 0, sizeof key.caption);
}

void copy_captions(const KEYMAP_SET& from, KEYMAP_SET* to) {
    for (int row = 0; row < GRID_ROWS; ++row)
        for (int col = 0; col < GRID_COLS; ++col)
            memcpy(to->key[row][col].caption, from.key[row][col].caption, CAPTION_SIZE);
}

void empty_keymap_set(KEYMAP_SET* set) {
    // This clears positions and symbols as well, so init_kb_map_table has to run afterwards before
    // the labels can be drawn.
    memset(set->key, 0, sizeof set->key);
    set->sysctrl = NEW_SYSCTRL;
    set->mcrctrl = NEW_MCRCTRL;
}

void reset_keymap() {
    empty_keymap_set(&gKeymapSet);
}

namespace {

// All zero until the first note_keymap_kept, while a new map has nonzero option bytes; without
// that call even an untouched map counts as changed.
KEYMAP_SET kept_keymap;

// Bytes behind the first 0 of a content are ignored, as are position and symbol. The lengths are
// compared before memcmp, so it reads only content bytes of both.
bool same_content(const KEYMAP& a, const KEYMAP& b) {
    int length = content_length(a);
    return a.attr == b.attr && length == content_length(b) &&
           memcmp(a.keyvalue, b.keyvalue, static_cast<size_t>(length)) == 0 &&
           strcmp(a.caption, b.caption) == 0;
}

}  // namespace

void note_keymap_kept() {
    kept_keymap = gKeymapSet;
}

bool keymap_changed_since_kept() {
    if (sysctrl != kept_keymap.sysctrl || mcrctrl != kept_keymap.mcrctrl) return true;
    for (int row = 0; row < GRID_ROWS; ++row)
        for (int col = 0; col < GRID_COLS; ++col)
            if (!same_content(gKey[row][col], kept_keymap.key[row][col])) return true;
    return false;
}
