// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/editor_frame.h"

#include "core/panel/panel.h"
#include "platform/terminal/console.h"
#include "screen/draw.h"
#include "screen/screen_keys.h"
#include "screen/windows.h"

// Frames an editor's run: open_edit_box sets enter_box_handler, which the other functions here
// use, so it must come first, and the cursor it saves goes back through close_edit_box.
SAVED_CURSOR open_edit_box(const char* entry_text, uint8_t window) {
    SAVED_CURSOR entry = save_cursor(main_win_handler);
    show_help_box(window, main_win_handler);
    const int cur_x = 1;
    const int cur_y = 1;
    enter_box_handler = create_enter_window();
    set_status_bar(entry_text, enter_box_handler);
    con::goto_xy(cur_x, cur_y);
    return entry;
}

void close_edit_box(const SAVED_CURSOR& entry, int row, int col) {
    set_status_bar(IDLE_STATUS_TEXT, enter_box_handler);
    hide_keyvalue_window(row, col);
    display_key_string(row, col);
    put_cursor_back(entry);
    show_help_box(KEY_MAP_WINDOW, main_win_handler);
}

void show_editor_memory_left(int left) {
    show_main_counter(left, enter_box_handler);
}

// The count is taken after the first byte is cleared, so it includes the bytes given back. Later
// bytes stay in keyvalue, so enter_special_window wipes the array on true.
bool take_editor_kind(KEYMAP& key, uint8_t kind) {
    if (key.attr == kind) return false;
    key.attr = kind;
    key.keyvalue[0] = 0;
    show_editor_memory_left(content_memory_left(gKeymapSet));
    return true;
}
