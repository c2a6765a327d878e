// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/navigator/navigator.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/model/keymap.h"
#include "core/model/undo.h"
#include "core/navigator/keypad_commands.h"
#include "core/panel/panel.h"
#include "editors/ascii_editor.h"
#include "editors/config_window.h"
#include "editors/scan_editor.h"
#include "editors/special_editor.h"
#include "files/load.h"
#include "files/save.h"
#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/help_screen.h"
#include "screen/input.h"
#include "screen/screen_keys.h"
#include "screen/windows.h"

namespace {

struct Clipboard {
    bool filled;
    uint8_t temp_attr;
    uint8_t temp_buff[256];
};

void draw_cell(int row, int col, bool current) {
    draw_map_cell(gKey[row][col], current);
}

// One step in a direction, wrapping within the keypad and skipping cells without a label.
void move(int* row, int* col, int d_row, int d_col) {
    do {
        *row = (*row + d_row + MAX_ROW + 1) % (MAX_ROW + 1);
        *col = (*col + d_col + MAX_COL + 1) % (MAX_COL + 1);
    } while (gKey[*row][*col].symbol[0] == 0);
}

// The memory counter line, for the key map as it stands.
void show_memory_left() {
    show_main_counter(content_memory_left(gKeymapSet), main_win_handler);
}

void delete_content(KEYMAP& key) {
    clear_key(key);
    show_memory_left();
}

void copy_content(const KEYMAP& key, Clipboard& clip) {
    clip.filled = true;
    clip.temp_attr = key.attr;
    int length = content_length(key);
    memcpy(clip.temp_buff, key.keyvalue, static_cast<size_t>(length));
    clip.temp_buff[length] = 0;
}

void paste_content(KEYMAP& key, const Clipboard& clip) {
    if (!clip.filled) {
        beep();
        return;
    }
    int pasted = static_cast<int>(strlen(reinterpret_cast<const char*>(clip.temp_buff)));
    key.attr = clip.temp_attr;
    memcpy(key.keyvalue, clip.temp_buff, static_cast<size_t>(pasted) + 1);
    show_memory_left();
}

// The cell whose label stands at a screen position, or false.
bool cell_at_screen(int x, int y, int* row, int* col) {
    for (int r = 0; r <= MAX_ROW; ++r) {
        for (int c = 0; c <= MAX_COL; ++c) {
            const KEYMAP& key = gKey[r][c];
            // Main-window row r is screen row r + 1; a label is two characters wide.
            if (key.symbol[0] == 0 || y != key.pos[1] + 1 || x < key.pos[0] || x > key.pos[0] + 1)
                continue;
            *row = r;
            *col = c;
            return true;
        }
    }
    return false;
}

void open_editor(int row, int col) {
    if (gKey[row][col].attr == SPECIAL_CODE)
        enter_special_window(row, col);
    else if (gKey[row][col].attr == SCAN_CODE)
        enter_scan_window(row, col);
    else
        enter_ascii_window(row, col);
}

// Takes one undo step (or redo step) and shows the key map as it left it, with the current key on
// the key it was made on, and says so on the status line; false, with a beep, when there is none.
bool take_step(bool undo, int* row, int* col) {
    UNDO_NOTE note;
    if (!(undo ? undo_step(&note) : redo_step(&note))) {
        beep();
        return false;
    }
    if (note.row >= 0) {
        *row = note.row;
        *col = note.col;
    }
    show_memory_left();
    draw_kb_map_table();
    const char* done = undo ? "Undone" : "Redone";
    const char* then = undo ? "Press Ctrl+Y to redo" : "Press Ctrl+Z to undo";
    char text[80];
    if (note.row >= 0)
        snprintf(text, sizeof text, "%s: %s on %s  | %s", done, note.what, gKey[*row][*col].symbol,
                 then);
    else
        snprintf(text, sizeof text, "%s: %s  | %s", done, note.what, then);
    set_status_bar(text, main_win_handler);
    return true;
}

// Alt+X quits at once when nothing would be lost. A key map changed since it was last saved,
// loaded, written to the keypad or read out of it is kept unless the user says to drop it: one
// stray Alt+X would otherwise throw away the work of minutes.
bool may_quit() {
    if (!keymap_changed_since_kept()) return true;
    if (ask_yes_no("Quit without saving? (Y/N)", main_win_handler)) return true;
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    return false;
}

// The navigator's state while it runs.
struct NAVIGATOR {
    int row, col;  // the current key
    Clipboard clip;
    bool step_shown;  // the status line tells of an undo or redo
    bool quit;
};

// What a command's undo step is named and made on, once it has run: the current key, or the
// whole map (row -1).
UNDO_NOTE change_of(const SCREEN_KEY& command, int row, int col) {
    if (command.undo == UNDO_SCOPE::MAP) return {command.undo_name, -1, 0};
    return {command.undo_name, row, col};
}

// One step of the current key in the direction of a move.
void move_by(KEY_ACTION direction, NAVIGATOR& nav) {
    int d_row = direction == KEY_ACTION::MOVE_UP ? -1 : direction == KEY_ACTION::MOVE_DOWN ? 1 : 0;
    int d_col = direction == KEY_ACTION::MOVE_LEFT    ? -1
                : direction == KEY_ACTION::MOVE_RIGHT ? 1
                                                      : 0;
    move(&nav.row, &nav.col, d_row, d_col);
}

// Binds each action of the screen's keys to its command; without a default, so that the compiler
// names an action left unbound.
void run_command(KEY_ACTION action, NAVIGATOR& nav) {
    KEYMAP& key = gKey[nav.row][nav.col];
    switch (action) {
        case KEY_ACTION::UNDO:
        case KEY_ACTION::REDO:
            nav.step_shown = take_step(action == KEY_ACTION::UNDO, &nav.row, &nav.col);
            break;
        case KEY_ACTION::SELECT:
            cell_at_screen(con::click_x(), con::click_y(), &nav.row, &nav.col);
            break;
        case KEY_ACTION::SELECT_AND_EDIT:
            if (cell_at_screen(con::click_x(), con::click_y(), &nav.row, &nav.col))
                open_editor(nav.row, nav.col);
            break;
        case KEY_ACTION::QUIT:
            nav.quit = may_quit();
            break;
        case KEY_ACTION::COPY:
            copy_content(key, nav.clip);
            break;
        case KEY_ACTION::PASTE:
            paste_content(key, nav.clip);
            break;
        case KEY_ACTION::MOVE_UP:
        case KEY_ACTION::MOVE_DOWN:
        case KEY_ACTION::MOVE_LEFT:
        case KEY_ACTION::MOVE_RIGHT:
            move_by(action, nav);
            break;
        case KEY_ACTION::DELETE:
            delete_content(key);
            break;
        case KEY_ACTION::SCAN_EDITOR:
            enter_scan_window(nav.row, nav.col);
            break;
        case KEY_ACTION::ASCII_EDITOR:
            enter_ascii_window(nav.row, nav.col);
            break;
        case KEY_ACTION::SPECIAL_EDITOR:
            enter_special_window(nav.row, nav.col);
            break;
        case KEY_ACTION::CONFIG:
            init_config_window(nav.row, nav.col);
            break;
        case KEY_ACTION::WRITE:
            write_keyboard_data();
            break;
        case KEY_ACTION::READ:
            read_keyboard_data();
            break;
        case KEY_ACTION::SAVE:
            save_to_file();
            break;
        case KEY_ACTION::LOAD:
            load_from_file();
            break;
        case KEY_ACTION::EDIT:
            open_editor(nav.row, nav.col);
            break;
        case KEY_ACTION::HELP:
            show_help_screen();
            break;
        case KEY_ACTION::IN_WINDOW:  // no key map row has it
            break;
    }
}

// Runs the key's command; one that may change the key map becomes an undo step if it does.
void run_key(const SCREEN_KEY& command, NAVIGATOR& nav) {
    if (command.undo == UNDO_SCOPE::NONE) {
        run_command(command.action, nav);
        return;
    }
    undo_begin();
    run_command(command.action, nav);
    undo_end(change_of(command, nav.row, nav.col));
}

}  // namespace

int windowproc() {
    NAVIGATOR nav{};
    undo_reset();
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    draw_cell(nav.row, nav.col, true);
    for (;;) {
        display_key_string(nav.row, nav.col);
        uint16_t old_row = static_cast<uint16_t>(nav.row);
        uint16_t old_col = static_cast<uint16_t>(nav.col);
        con::take_mouse_clicks(true);
        uint16_t keycode = get_command_key();
        con::take_mouse_clicks(false);
        if (keycode == KEY_STOP) return 0;  // main says what a stopped run left and ends
        if (nav.step_shown) {
            set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
            nav.step_shown = false;
        }
        if (const SCREEN_KEY* command = find_screen_key(keycode))
            run_key(*command, nav);
        else
            beep();
        if (nav.quit) return 0;
        draw_cell(old_row, old_col, false);
        draw_cell(nav.row, nav.col, true);
    }
}

void vrn718_main(const char* start_map) {
    con::set_window(1, 1, con::kColumns, con::kRows);
    con::clear_window();
    title_win_handler = create_title_window();
    main_win_handler = create_main_window();
    status_bar_handler = create_status_bar();
    main_counter_handler = create_main_counter_bar();
    set_active_window(main_win_handler);
    init_kb_map_table();
    note_keymap_kept();
    draw_keyboard_window();
    create_help_window();
    show_memory_left();
    if (start_map) load_start_file(start_map);
    windowproc();
    con::set_window(1, 1, con::kColumns, con::kRows);
    con::set_background(BLACK);
    con::set_foreground(WHITE);
    con::clear_window();
}
