// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/edit_line.h"

#include <cstring>

#include "core/model/keymap.h"
#include "editors/editor_frame.h"
#include "platform/terminal/console.h"
#include "screen/help_screen.h"
#include "screen/input.h"
#include "screen/windows.h"

namespace {

// Edits one key's content as a scrolling line, whatever its kind. run_line_editor copies the
// content into an EDIT_LINE, feeds each key to act_on_key until the exit flag is set, and then
// copies the line back to the key. The LINE_EDITOR table supplies what differs between kinds: the
// drawing, the width, the texts and the handling of content keys. Throughout, ptr is the content
// length, head the first byte in view and cur the cursor's column from 0, so head + cur is the
// byte the cursor is on.
const char* const LIMIT_TEXT[] = {
    "INS   |  Programmed characters exceed the limit (255)!",
    "OVL   |  Programmed characters exceed the limit (255)!",
};

void redraw(EDIT_LINE& line, const LINE_EDITOR& editor) {
    editor.draw(line.buffer, line.head, line.cur);
}

// The window over the last W items, the cursor after the last byte.
void place_at_end(EDIT_LINE& line, int width) {
    // With a width of 60 and 100 bytes, head becomes 40 and cur 60, which together point just
    // behind the last byte.
    if (line.ptr > width) {
        line.head = line.ptr - width;
        line.cur = width;
    } else {
        line.head = 0;
        line.cur = line.ptr;
    }
}

// At column 0 the window scrolls back instead of the cursor moving; at the very start nothing
// happens.
void move_left(EDIT_LINE& line) {
    if (line.cur > 0)
        --line.cur;
    else if (line.head > 0)
        --line.head;
}

// From the last column with more content behind, the window scrolls and the cursor lands in the
// column before the last, on the byte that comes into view.
void move_right(EDIT_LINE& line, int width) {
    if (line.cur < width - 1) {
        ++line.cur;
    } else if (line.head + width < line.ptr) {
        // With a width of 60, 100 bytes and the cursor at column 59 of an unscrolled line, head
        // becomes 1 and cur stays 59: byte 60 comes into view under the cursor.
        ++line.head;
        line.cur = width - 1;
    } else {
        line.cur = width;
    }
    // Holds the cursor at the end: in a line of 3 bytes with cur at 3, the step to 4 is taken
    // back.
    if (line.head + line.cur > line.ptr) line.cur = line.ptr - line.head;
}

// The memory the screen's map leaves with the key holding what the line holds.
int memory_left(const EDIT_LINE& line) {
    // The length comes from the line because the key itself keeps its former content until the
    // editor closes.
    return content_memory_left(gKeymapSet, *line.key, line.ptr);
}

void show_memory_left(const EDIT_LINE& line) {
    show_editor_memory_left(memory_left(line));
}

// del_cur 0 removes the byte before the cursor (Backspace), 1 the byte under it (Del). When
// delete_scan finds nothing to remove, the length and the screen stay as they are.
void remove_byte(EDIT_LINE& line, const LINE_EDITOR& editor, int del_cur) {
    if (line.ptr == 0 || delete_scan(line.buffer, line.head, line.cur, del_cur) != 0) return;
    --line.ptr;
    if (del_cur == 0) {
        // The cursor's byte index must drop by one: a scrolled window moves back first, which
        // keeps the cursor's column, otherwise the cursor itself moves.
        if (line.head > 0)
            --line.head;
        else
            --line.cur;
    }
    redraw(line, editor);
    show_memory_left(line);
}

void switch_mode(EDIT_LINE& line, const LINE_EDITOR& editor) {
    line.edit_status = line.edit_status == EDIT_OVERWRITE ? EDIT_INSERT : EDIT_OVERWRITE;
    set_status_bar(editor.mode_text[line.edit_status - 1], enter_box_handler);
}

void act_on_key(EDIT_LINE& line, const LINE_EDITOR& editor) {
    // F10 leaves every editor, for a terminal that takes Alt with a letter for its menus; a stop
    // leaves it for the program's end.
    if (line.keycode == editor.return_key || line.keycode == KEY_F10 || line.keycode == KEY_STOP) {
        // There is no way out that discards the edit: run_line_editor stores the line after each
        // of these keys.
        line.exit = 1;
        return;
    }
    switch (line.keycode) {
        case KEY_HOME:
            line.head = 0;
            line.cur = 0;
            redraw(line, editor);
            break;
        case KEY_END:
            place_at_end(line, editor.width);
            redraw(line, editor);
            break;
        case KEY_LEFT:
            move_left(line);
            redraw(line, editor);
            break;
        case KEY_RIGHT:
            move_right(line, editor.width);
            redraw(line, editor);
            break;
        case KEY_INS:
            switch_mode(line, editor);
            break;
        case KEY_BACKSPACE:
            remove_byte(line, editor, 0);
            break;
        case KEY_DEL:
            remove_byte(line, editor, 1);
            break;
        case KEY_ALT_D:
            store_byte(line, editor, DELAY_CODE);
            break;
        case KEY_ALT_E:
            store_byte(line, editor, LAYER_SEP);
            break;
        // Swallowed here, so that it does not reach the editor's content_key as input.
        case KEY_ALT_X:
            break;
        case KEY_F1:
            show_help_screen();
            break;
        default:
            editor.content_key(line, editor);
            break;
    }
}

}  // namespace

// The buffer needs room for one byte more. A position at the end appends; one behind it is
// ignored.
void insert_char(char* buffer, char ch, int position) {
    int len = static_cast<int>(strlen(buffer));
    if (position > len) return;
    memmove(buffer + position + 1, buffer + position, static_cast<size_t>(len - position));
    buffer[position] = ch;
    // The move leaves out the old terminator, so a new one is set one place further on.
    buffer[len + 1] = 0;
}

int delete_scan(char* buffer, int head, int cur, int del_cur) {
    int len = static_cast<int>(strlen(buffer));
    if (len == 0) return -1;
    if (del_cur == 0 && cur <= 0) return -1;
    // With head 10 and cur 5, Backspace removes byte 14 and Del byte 15.
    int index = del_cur == 0 ? head + cur - 1 : head + cur;
    // Also guards a cursor that a caller has left behind the end.
    if (index >= len) return -1;
    memmove(buffer + index, buffer + index + 1, static_cast<size_t>(len - index - 1));
    buffer[len - 1] = 0;
    return 0;
}

// Stores a byte at the cursor in the current mode, or refuses it and leaves the line unchanged:
// with a beep when the key map's memory is used up, with a message when the key is full.
STORE_RESULT store_byte(EDIT_LINE& line, const LINE_EDITOR& editor, uint8_t ch) {
    if (memory_left(line) <= 0) {
        beep();
        return STORE_RESULT::NO_MEMORY;
    }
    if (line.ptr >= MAX_CONTENT) {
        set_status_bar(LIMIT_TEXT[line.edit_status - 1], enter_box_handler);
        return STORE_RESULT::AT_LIMIT;
    }
    int position = line.head + line.cur;
    if (line.edit_status == EDIT_INSERT) {
        insert_char(line.buffer, static_cast<char>(ch), position);
        // The cursor may stand one column behind the last item; from there on the window scrolls
        // instead.
        if (line.cur < editor.width)
            ++line.cur;
        else
            ++line.head;
        ++line.ptr;
        redraw(line, editor);
        show_memory_left(line);
        return STORE_RESULT::STORED;
    }
    // A zero under the cursor means the end, so overwriting there lengthens the line. This must be
    // tested before the byte is written. No terminator is set: the buffer starts zeroed and stays
    // zero behind the content.
    if (line.buffer[position] == 0) {
        ++line.ptr;
        show_memory_left(line);
    }
    line.buffer[position] = static_cast<char>(ch);
    if (line.cur == editor.width)
        ++line.head;
    else
        move_right(line, editor.width);
    redraw(line, editor);
    return STORE_RESULT::STORED;
}

void draw_edit_line(const char* buffer, int head, int cur, int width, int item_width,
                    void (*show_item)(unsigned char)) {
    int n = static_cast<int>(strlen(buffer));
    if (n > width) n = width;
    set_active_window(enter_box_handler);
    con::goto_xy(1, 1);
    con::clear_to_eol();
    con::goto_xy(1, 1);
    // n is limited by the whole length, not by what follows head, so the test for zero ends a
    // scrolled line: 70 bytes from head 30 show 40 items.
    for (int i = 0; i < n && buffer[head + i] != 0; ++i)
        show_item(static_cast<unsigned char>(buffer[head + i]));
    // Item columns become screen columns from 1: cur 3 with items 4 wide gives column 13.
    con::goto_xy(cur * item_width + 1, 1);
}

void run_line_editor(const LINE_EDITOR& editor, int row, int col) {
    KEYMAP& key = gKey[row][col];
    EDIT_LINE line{};
    line.key = &key;
    line.edit_status = EDIT_INSERT;
    SAVED_CURSOR entry = open_edit_box(editor.entry_text, editor.window);

    // The old content of another kind is gone from here on, whatever the user does next.
    take_editor_kind(key, editor.kind);
    // Read only after take_editor_kind, which may have emptied the key.
    line.ptr = content_length(key);
    place_at_end(line, editor.width);
    memcpy(line.buffer, key.keyvalue, static_cast<size_t>(line.ptr));
    redraw(line, editor);

    // The Alt keys act_on_key knows, also read from a Meta character where the terminal sends Alt
    // so.
    const uint16_t alt_keys[] = {editor.return_key, KEY_ALT_D, KEY_ALT_E};
    // The 3 is the number of entries in alt_keys and has to follow it.
    ALT_COMMANDS commands = {alt_keys, 3, !editor.esc_is_a_key};
    while (!line.exit) {
        line.keycode = get_key(commands);
        act_on_key(line, editor);
    }

    line.buffer[line.ptr] = 0;
    if (line.ptr > 0) {
        // The extra byte copies the terminator.
        memcpy(key.keyvalue, line.buffer, static_cast<size_t>(line.ptr) + 1);
    } else {
        // An emptied line clears the key, so it does not keep the editor's kind without content.
        clear_key(key);
    }
    close_edit_box(entry, row, col);
}
