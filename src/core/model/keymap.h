// SPDX-License-Identifier: GPL-3.0-or-later
// The key map: one record per key cell, the layout of the keypad's key numbers on the grid, the
// content kinds and codes, the two option bytes and the keypad memory a map's contents leave.
#pragma once

#include <cstdint>

// What the legend prints under a key instead of its content ("Coffee" for "PLU 1001\r"): UTF-8
// text, '\n' between its layers. Only the text form keeps it; the keypad and a key map file never
// hold it.
constexpr int CAPTION_SIZE = 81;  // 80 bytes and a NUL

struct KEYMAP {
    uint8_t pos[2];  // column, row of the label in the main window
    char symbol[3];  // two characters and a NUL; empty for a cell that is not a key
    uint8_t attr;    // content kind
    uint8_t keyvalue[256];
    char caption[CAPTION_SIZE];  // NUL-terminated; empty for none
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

// The keypad as drawn: rows 0 to MAX_ROW and columns 0 to MAX_COL of the grid. The cell at
// (MAX_ROW, MAX_COL) is no key, though key number 87 reaches it.
constexpr uint16_t MAX_ROW = 5;
constexpr uint16_t MAX_COL = 10;
constexpr int KEYPAD_ROWS = MAX_ROW + 1;
constexpr int KEYPAD_COLS = MAX_COL + 1;
constexpr int KEYPAD_CELLS = KEYPAD_ROWS * KEYPAD_COLS;

// A key's name is its column letter and its row digit: A0 is the top left key.
constexpr char key_col_letter(int col) {
    return static_cast<char>('A' + col);
}
constexpr char key_row_digit(int row) {
    return static_cast<char>('0' + row);
}

// The keypad's columns stand in blocks of 2, 5 and 4, a key's width apart; row 0 stands apart
// from the others in the same way.
struct COL_BLOCK {
    int first_col, last_col;
};
constexpr COL_BLOCK KEYPAD_BLOCKS[] = {{0, 1}, {2, 6}, {7, MAX_COL}};
constexpr int KEYPAD_GAPS = static_cast<int>(sizeof KEYPAD_BLOCKS / sizeof KEYPAD_BLOCKS[0]) - 1;
// The gaps left of a column, and above a row.
constexpr int gaps_before_col(int col) {
    int gaps = 0;
    for (int block = 1; block <= KEYPAD_GAPS; ++block)
        gaps += col >= KEYPAD_BLOCKS[block].first_col;
    return gaps;
}
constexpr int gaps_before_row(int row) {
    return row >= 1;
}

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
// The bits of sysctrl that the configuration window shows; the others, and every bit of mcrctrl,
// travel unseen.
constexpr uint8_t SYS_BEEP_ENABLE = 0x01;
constexpr uint8_t SYS_SEND_BREAK_CODE = 0x02;
constexpr uint8_t SYS_BEEP_NOP_KEY = 0x04;
constexpr uint8_t SYS_NAMED_BITS = SYS_BEEP_ENABLE | SYS_SEND_BREAK_CODE | SYS_BEEP_NOP_KEY;

// The keypad memory counted for key contents: one byte for each content byte of each key number,
// whatever its kind.
constexpr int16_t KEYPAD_CONTENT_MEMORY = 3457;

// The cell of a key number as (row << 8) + col; -1 for a key number outside 0 to 127.
int position_key(int key_number);
// The cell of `map` that a key number stands for (the spare cell for one without a key of its
// own); nullptr for a key number outside 0 to 127.
KEYMAP* key_of_number(int key_number, KEYMAP_SET& map);
const KEYMAP* key_of_number(int key_number, const KEYMAP_SET& map);
// Positions and labels of the KEYPAD_CELLS keypad cells; kinds and contents are left alone.
void init_kb_map_table();
// The length of a key's content: the bytes before the first 0, at most 255.
int content_length(const KEYMAP& key);
// The keypad memory left for the contents of `map`: KEYPAD_CONTENT_MEMORY less one byte per
// content byte, for every key number (the spare cell's content counts once for each of its);
// below 0 for a map over the memory. What the memory counter line shows, what Alt+W and the
// command line refuse by, and what the editors refuse a byte by.
int content_memory_left(const KEYMAP_SET& map);
// The same while an editor holds `length` content bytes for `edited`, a cell of `map` that keeps
// its old content until the editor ends.
int content_memory_left(const KEYMAP_SET& map, const KEYMAP& edited, int length);
// A key without kind, content or caption.
void clear_key(KEYMAP& key);
// The captions of every cell of `from` on the same cells of `to`; nothing else changes.
void copy_captions(const KEYMAP_SET& from, KEYMAP_SET* to);
// Every cell zeroed, the option bytes NEW_SYSCTRL and NEW_MCRCTRL: the key map of a new program.
void empty_keymap_set(KEYMAP_SET* set);
// Everything as it is when the program starts: the grid zeroed, the option bytes as new.
void reset_keymap();

// The key map as it was last saved, loaded, written to the keypad or read out of it, so that a
// quit can tell whether work would be lost.
void note_keymap_kept();
// True when a key's kind, content or caption or an option byte differs from the key map last noted.
bool keymap_changed_since_kept();
