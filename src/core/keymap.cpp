/*
 * Holds the program's key map with its memory counters, and translates key numbers into grid
 * cells. A table built at compile time gives each key number a row and a column; position_key
 * packs the pair into one int and key_of_number unpacks it to reach the record. After reset_keymap
 * the positions and labels are blank too, until init_kb_map_table fills them in.
 */
#include "core/keymap.h"

#include <cstring>

KEYMAP_SET gKeymapSet = {{}, NEW_SYSCTRL, NEW_MCRCTRL};
// This and the next two are references into gKeymapSet, not copies: a change through either name
// shows in the other.
KEYMAP (&gKey)[GRID_ROWS][GRID_COLS] = gKeymapSet.key;
uint8_t& sysctrl = gKeymapSet.sysctrl;
uint8_t& mcrctrl = gKeymapSet.mcrctrl;
int16_t max_memory_value = 0;
int16_t left_memory_value = 0;
uint16_t max_code = 0;
char max_memory[8] = "";

namespace {

constexpr int org_col = 20;
constexpr int org_row = 4;
constexpr char start_char = 'A';
constexpr char start_num = '0';

struct GridCell {
    uint8_t row, col;
};

// Key numbers 8c + 2 to 8c + 7 are the six rows of column c; all others share the spare cell.
constexpr auto kKeyLayout = [] {
    struct {
        GridCell cells[KEY_NUMBERS];
    } table{};
    for (int k = 0; k < KEY_NUMBERS; ++k) {
        // Key number 87 gives row 87 % 8 - 2 = 5 and column 87 / 8 = 10. Key number 8 gives row
        // -2, and 90 gives column 11, so both go to the spare cell.
        int row = k % 8 - 2;
        int col = k / 8;
        if (row >= 0 && col <= 10)
            table.cells[k] = {static_cast<uint8_t>(row), static_cast<uint8_t>(col)};
        else
            table.cells[k] = {SPARE_ROW, SPARE_COL};
    }
    return table;
}();

// Columns advance by 3, with an extra gap after columns 1 and 6; row 0 stands apart.
constexpr uint8_t kColumnPos[11] = {20, 23, 29, 32, 35, 38, 41, 47, 50, 53, 56};
constexpr uint8_t kRowPos[6] = {4, 6, 7, 8, 9, 10};
static_assert(kColumnPos[0] == org_col && kRowPos[0] == org_row);

}  // namespace

int position_key(int key_number) {
    if (key_number < 0 || key_number >= KEY_NUMBERS) return -1;
    const GridCell& cell = kKeyLayout.cells[key_number];
    // Row 5, column 10 packs to 5 * 256 + 10 = 1290. A packed cell is never negative, which leaves
    // -1 free to mean an invalid number.
    return (cell.row << 8) + cell.col;
}

const KEYMAP* key_of_number(int key_number, const KEYMAP_SET& map) {
    int cell = position_key(key_number);
    if (cell < 0) return nullptr;
    return &map.key[cell >> 8][cell & 0xFF];
}

KEYMAP* key_of_number(int key_number, KEYMAP_SET& map) {
    // Casting const away is sound because the caller's map was not const.
    return const_cast<KEYMAP*>(key_of_number(key_number, static_cast<const KEYMAP_SET&>(map)));
}

void init_kb_map_table() {
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 11; ++j) {
            KEYMAP& key = gKey[i][j];
            key.pos[0] = kColumnPos[j];
            key.pos[1] = kRowPos[i];
            key.symbol[0] = static_cast<char>(start_char + j);
            key.symbol[1] = static_cast<char>(start_num + i);
            key.symbol[2] = 0;
        }
    }
    // An empty symbol marks this corner cell as no key; the loop had labelled it "K5".
    gKey[5][10].symbol[0] = 0;
}

int content_length(const KEYMAP& key) {
    // Looks at 255 of the 256 bytes; with no 0 among them, the length is 255.
    const void* end = memchr(key.keyvalue, 0, MAX_CONTENT);
    return end ? static_cast<int>(static_cast<const uint8_t*>(end) - key.keyvalue) : MAX_CONTENT;
}

void empty_keymap_set(KEYMAP_SET* set) {
    // Clears positions and labels as well as kinds and contents.
    memset(set->key, 0, sizeof set->key);
    set->sysctrl = NEW_SYSCTRL;
    set->mcrctrl = NEW_MCRCTRL;
}

void reset_keymap() {
    empty_keymap_set(&gKeymapSet);
    max_memory_value = 0;
    left_memory_value = 0;
    max_code = 0;
    max_memory[0] = 0;
}
