// SPDX-License-Identifier: GPL-3.0-or-later
// The line editing that the scan-code and the ASCII editor share: a working copy of one key's
// content on the edit line, a window over a content longer than the line, insert and overwrite
// mode, the 255-byte limit and the keyboard memory count. Each editor brings its own item width,
// return key, texts, drawing and the keys that turn into content bytes.
#pragma once

#include <cstdint>

#include "core/model/keymap.h"

// Columns that the items may fill; the 61st column only ever holds the cursor.
constexpr int BOX_LEN = 60;

constexpr int EDIT_INSERT = 1;
constexpr int EDIT_OVERWRITE = 2;

// Moves the bytes from `position` up by one and puts `ch` there; a position behind the end of
// the string changes nothing.
void insert_char(char* buffer, char ch, int position);
// Removes the byte before the cursor (del_cur 0) or at it (del_cur not 0); 0 when done, -1 when
// there is no such byte.
int delete_scan(char* buffer, int head, int cur, int del_cur);

// The working values of one editor run.
struct EDIT_LINE {
    const KEYMAP* key;  // the cell of the screen's map edited; it keeps its content till the end
    char buffer[256];   // the content, NUL-terminated
    int ptr;            // its length
    int head;           // index of the first item shown
    int cur;            // cursor column counted in items, 0 to W; edits at head + cur
    int edit_status;    // EDIT_INSERT or EDIT_OVERWRITE
    int exit;
    unsigned int keycode;
};

struct LINE_EDITOR {
    uint8_t kind;    // the content kind the editor gives a key
    uint8_t window;  // its SCREEN_WINDOW, whose keys its help box shows
    int width;       // W: items that fit on the line
    uint16_t return_key;
    const char* entry_text;
    const char* mode_text[2];  // insert, overwrite
    // Acts on a key that the shared keys do not name, usually by storing bytes.
    void (*content_key)(EDIT_LINE& line, const LINE_EDITOR& editor);
    void (*draw)(char* buffer, int head, int cur);
    // Esc is a key of the editor's own (the scan-code editor's raw capture); otherwise Esc and a
    // letter soon after it are Alt with that letter.
    bool esc_is_a_key = false;
};

// What became of a byte to store.
enum class STORE_RESULT {
    STORED,
    NO_MEMORY,  // refused with a beep for want of keyboard memory
    AT_LIMIT,   // refused at the 255-byte limit, which the status line tells
};
// Stores one byte at the edit position in the current mode.
STORE_RESULT store_byte(EDIT_LINE& line, const LINE_EDITOR& editor, uint8_t ch);

// Redraws the edit line whole: the items from index head on, at most `width` of them and none
// behind the end, each shown by show_item; the cursor at column cur * item_width + 1.
void draw_edit_line(const char* buffer, int head, int cur, int width, int item_width,
                    void (*show_item)(unsigned char));

// Edits the content of gKey[row][col] until the editor's return key or F10, which keep the
// result.
void run_line_editor(const LINE_EDITOR& editor, int row, int col);
