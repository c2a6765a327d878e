// The key map: one record per key cell, the layout of the keypad's key numbers on the grid, the
// content kinds and codes, the two option bytes and the keypad memory counters.
#pragma once

#include <cstdint>

struct KEYMAP {
    uint8_t pos[2];  // column, row of the label in the main window
    char symbol[3];  // two characters and a NUL; empty for a cell that is not a key
    uint8_t attr;    // content kind
    uint8_t keyvalue[256];
};

constexpr int GRID_ROWS = 8;
constexpr int GRID_COLS = 20;

// A whole key map: every cell and the two option bytes, as a key map image holds it.
struct KEYMAP_SET {
    KEYMAP key[GRID_ROWS][GRID_COLS];
    uint8_t sysctrl;
    uint8_t mcrctrl;
};

// The program's key map, the one on the screen; gKey, sysctrl and mcrctrl name its parts.
extern KEYMAP_SET gKeymapSet;
extern KEYMAP (&gKey)[GRID_ROWS][GRID_COLS];

// The cell that stands for every key number without a key.
constexpr int SPARE_ROW = 5;
constexpr int SPARE_COL = 18;
constexpr int KEY_NUMBERS = 128;

// Content kinds (attr).
constexpr uint8_t NO_DEFINE = 0;
constexpr uint8_t SPECIAL_CODE = 1;
constexpr uint8_t SCAN_CODE = 2;
constexpr uint8_t ASCII_CODE = 3;

// Special codes.
constexpr uint8_t CAPS_LOCK_CODE = 0x58;
constexpr uint8_t NUM_LOCK_CODE = 0x77;
constexpr uint8_t SCROLL_LOCK_CODE = 0x7E;
constexpr uint8_t MULTI_SHIFT_MAX = 15;

// The program's own scan-code bytes.
constexpr uint8_t EXT_PREFIX = 0xE0;
constexpr uint8_t PRTSC_CODE = 0x88;  // after 0xE0, stands for 0x7C
constexpr uint8_t BREAK_PREFIX = 0xE1;
constexpr uint8_t LAYER_SEP = 0xE2;
constexpr uint8_t DELAY_CODE = 0xE3;

constexpr int MAX_CONTENT = 255;

extern uint8_t& sysctrl;
extern uint8_t& mcrctrl;
// The option bytes of a new program.
constexpr uint8_t NEW_SYSCTRL = 0x03;
constexpr uint8_t NEW_MCRCTRL = 0x0F;

// The keypad memory counted for key contents.
constexpr int16_t KEYPAD_CONTENT_MEMORY = 3457;

extern int16_t max_memory_value;
extern int16_t left_memory_value;
extern uint16_t max_code;
extern char max_memory[8];

// The cell of a key number as (row << 8) + col; -1 for a key number outside 0 to 127.
int position_key(int key_number);
// The cell of `map` that a key number stands for (the spare cell for one without a key of its
// own); nullptr for a key number outside 0 to 127.
KEYMAP* key_of_number(int key_number, KEYMAP_SET& map = gKeymapSet);
const KEYMAP* key_of_number(int key_number, const KEYMAP_SET& map);
// Positions and labels of the 66 keypad cells; kinds and contents are left alone.
void init_kb_map_table();
// The length of a key's content: the bytes before the first 0, at most 255.
int content_length(const KEYMAP& key);
// Every cell zeroed, the option bytes NEW_SYSCTRL and NEW_MCRCTRL: the key map of a new program.
void empty_keymap_set(KEYMAP_SET* set);
// Everything as it is when the program starts: the grid zeroed, the option bytes as new, the
// counters 0.
void reset_keymap();
