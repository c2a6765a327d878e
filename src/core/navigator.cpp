/*
 * Runs the keypad screen: vrn718_main builds the windows and the key map, then windowproc waits
 * for a key, runs its command on the current cell and redraws, until Alt+X. The commands work
 * directly on the shared grid gKey and on left_memory_value, and the two must change together or
 * the free count no longer matches the contents. The map is noted before each command and compared
 * after it, so editors and file loads need no undo code of their own here; undo and redo skip the
 * comparison.
 */
#include "core/navigator.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/keymap.h"
#include "core/keypad_commands.h"
#include "core/panel.h"
#include "core/undo.h"
#include "editors/ascii_editor.h"
#include "editors/config_window.h"
#include "editors/scan_editor.h"
#include "editors/special_editor.h"
#include "files/load.h"
#include "files/save.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/windows.h"

namespace {

// Both limits are the highest index, not a count: the grid has 6 rows and 11 columns, hence the <=
// in loops and the + 1 in remainders.
constexpr uint16_t MAX_ROW = 5;
constexpr uint16_t MAX_COL = 10;

// One key's kind and content. The content is kept NUL-terminated, because paste_content finds its
// length with strlen.
struct Clipboard {
    bool filled;
    uint8_t temp_attr;
    uint8_t temp_buff[256];
};

void draw_cell(int row, int col, bool current) {
    const KEYMAP& key = gKey[row][col];
    uint8_t attr = label_attr(key);
    if (current) attr |= BLINK;
    con::goto_xy(key.pos[0], key.pos[1]);
    con::set_attr(attr);
    con::printf("%s ", key.symbol);
    // The cursor goes back to the start of the label, so after the last draw of a round it rests
    // on the current key.
    con::goto_xy(key.pos[0], key.pos[1]);
}

// One step in a direction, wrapping within the keypad and skipping cells without a label.
void move(int* row, int* col, int d_row, int d_col) {
    // Adding the size before taking the remainder keeps the index from going negative: up from row
    // 0 gives (0 - 1 + 6) % 6 = 5. The loop ends as long as the starting cell has a label, since
    // the walk comes back to it at the latest.
    do {
        *row = (*row + d_row + MAX_ROW + 1) % (MAX_ROW + 1);
        *col = (*col + d_col + MAX_COL + 1) % (MAX_COL + 1);
    } while (gKey[*row][*col].symbol[0] == 0);
}

void delete_content(KEYMAP& key) {
    // The length is taken while the old content is still in place; once the key is cleared below,
    // the bytes to give back could no longer be counted.
    left_memory_value = static_cast<int16_t>(left_memory_value + content_length(key));
    key.attr = NO_DEFINE;
    key.keyvalue[0] = 0;
    show_main_counter(left_memory_value, main_win_handler);
}

void copy_content(const KEYMAP& key, Clipboard& clip) {
    clip.filled = true;
    clip.temp_attr = key.attr;
    int length = content_length(key);
    memcpy(clip.temp_buff, key.keyvalue, static_cast<size_t>(length));
    // The terminator is written here rather than copied, as content that fills the key completely
    // has none of its own.
    clip.temp_buff[length] = 0;
}

void paste_content(KEYMAP& key, const Clipboard& clip) {
    if (!clip.filled) {
        beep();
        return;
    }
    int pasted = static_cast<int>(strlen(reinterpret_cast<const char*>(clip.temp_buff)));
    // The key's old content is given back and the new one charged: with 100 bytes free, pasting 5
    // bytes over 8 leaves 100 + 8 - 5 = 103. The old length must be read before the key is
    // overwritten.
    left_memory_value = static_cast<int16_t>(left_memory_value + content_length(key) - pasted);
    key.attr = clip.temp_attr;
    memcpy(key.keyvalue, clip.temp_buff, static_cast<size_t>(pasted) + 1);
    show_main_counter(left_memory_value, main_win_handler);
}

// The cell whose label stands at a screen position, or false.
bool cell_at_screen(int x, int y, int* row, int* col) {
    // A label at column 10, main-window row 4 is hit at screen row 5, column 10 or 11. On a miss
    // row and col are left alone, so a click elsewhere keeps the current key.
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

// The key's present kind picks the editor; a key that is not yet defined goes to the ASCII editor
// with the rest.
void open_editor(int row, int col) {
    if (gKey[row][col].attr == SPECIAL_CODE)
        enter_special_window(row, col);
    else if (gKey[row][col].attr == SCAN_CODE)
        enter_scan_window(row, col);
    else
        enter_ascii_window(row, col);
}

// What a command changes, for the undo steps: the key it works on, or the whole map (row -1).
UNDO_NOTE change_of(uint16_t keycode, int row, int col) {
    // This only names a possible step. undo_end drops the note if the map is unchanged, so an
    // arrow key may come out as Edit without harm. The names are string literals because the undo
    // ring keeps the pointer, not the text.
    switch (keycode) {
        case KEY_DEL:
            return {"Del", row, col};
        case KEY_ALT_V:
            return {"Paste", row, col};
        case KEY_ALT_L:
            return {"Load", -1, 0};
        case KEY_ALT_R:
            return {"Read", -1, 0};
        case KEY_ALT_G:
            return {"Config", -1, 0};
        default:
            return {"Edit", row, col};
    }
}

// Takes one undo step (or redo step) and shows the key map as it left it, with the current key on
// the key it was made on, and says so on the status line; false, with a beep, when there is none.
bool take_step(bool undo, UNDO_NOTE* note, int* row, int* col) {
    // By the time this test passes, the map and the free count have been put back in memory; what
    // follows brings the screen into line with them.
    if (!(undo ? undo_step(note) : redo_step(note))) {
        beep();
        return false;
    }
    // A step on the whole map has row -1, which is no index into gKey, so the current key stays
    // where it is.
    if (note->row >= 0) {
        *row = note->row;
        *col = note->col;
    }
    show_main_counter(left_memory_value, main_win_handler);
    draw_kb_map_table();
    const char* done = undo ? "Undone" : "Redone";
    const char* then = undo ? "Press Ctrl+Y to redo" : "Press Ctrl+Z to undo";
    char text[80];
    if (note->row >= 0)
        snprintf(text, sizeof text, "%s: %s on %s  | %s", done, note->what, gKey[*row][*col].symbol,
                 then);
    else
        snprintf(text, sizeof text, "%s: %s  | %s", done, note->what, then);
    set_status_bar(text, main_win_handler);
    return true;
}

}  // namespace

int windowproc() {
    int row = 0;
    int col = 0;
    Clipboard clip{};
    bool step_shown = false;  // the status line tells of an undo or redo
    undo_reset();
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    draw_cell(row, col, true);
    for (;;) {
        display_key_string(row, col);
        // The position is kept because the command may move it, and the cell left behind has to be
        // redrawn without its blinking.
        uint16_t old_row = static_cast<uint16_t>(row);
        uint16_t old_col = static_cast<uint16_t>(col);
        // Clicks are taken only during this wait; they are off again before a command opens an
        // editor or asks a question.
        con::take_mouse_clicks(true);
        uint16_t keycode = get_key();
        con::take_mouse_clicks(false);
        if (step_shown) {
            set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
            step_shown = false;
        }
        // Bound to the cell that is current before the command runs. Copy, paste and delete use
        // it, and none of them moves the current key.
        KEYMAP& key = gKey[row][col];
        UNDO_NOTE note = change_of(keycode, row, col);
        undo_begin();
        switch (keycode) {
            case KEY_CTRL_Z:
            case KEY_CTRL_Y:
                step_shown = take_step(keycode == KEY_CTRL_Z, &note, &row, &col);
                break;
            case KEY_CLICK:
            case KEY_DOUBLE_CLICK:
                // The position is looked up first, so a single click also moves the current key;
                // only a double click goes on to the editor. The note made before the switch names
                // the old key and is therefore made again.
                if (cell_at_screen(con::click_x(), con::click_y(), &row, &col) &&
                    keycode == KEY_DOUBLE_CLICK) {
                    note = change_of(keycode, row, col);
                    open_editor(row, col);
                }
                break;
            case KEY_ALT_X:
                return 0;
            case KEY_ALT_C:
                copy_content(key, clip);
                break;
            case KEY_ALT_V:
                paste_content(key, clip);
                break;
            // Accepted without effect, so that it doesn't reach the beep for unknown keys.
            case KEY_F1:
                break;
            case KEY_UP:
                move(&row, &col, -1, 0);
                break;
            case KEY_DOWN:
                move(&row, &col, 1, 0);
                break;
            case KEY_LEFT:
                move(&row, &col, 0, -1);
                break;
            case KEY_RIGHT:
                move(&row, &col, 0, 1);
                break;
            case KEY_DEL:
                delete_content(key);
                break;
            case KEY_ALT_N:
                enter_scan_window(row, col);
                break;
            case KEY_ALT_A:
                enter_ascii_window(row, col);
                break;
            case KEY_ALT_P:
                enter_special_window(row, col);
                break;
            case KEY_ALT_G:
                init_config_window(row, col);
                break;
            case KEY_ALT_W:
                write_keyboard_data();
                break;
            case KEY_ALT_R:
                read_keyboard_data();
                break;
            case KEY_ALT_S:
                save_to_file();
                break;
            case KEY_ALT_L:
                load_from_file();
                break;
            case KEY_ENTER:
                open_editor(row, col);
                break;
            default:
                beep();
                break;
        }
        // After an undo or redo the map differs from the one just noted. Passing it to undo_end
        // would record that difference as a new step and discard what could be redone.
        if (keycode != KEY_CTRL_Z && keycode != KEY_CTRL_Y) undo_end(note);
        // The old cell is drawn first: when the key hasn't moved both calls draw the same cell,
        // and the second must win to leave it blinking.
        draw_cell(old_row, old_col, false);
        draw_cell(row, col, true);
    }
}

void vrn718_main() {
    con::set_window(1, 1, con::kColumns, con::kRows);
    con::clear_window();
    title_win_handler = create_title_window();
    main_win_handler = create_main_window();
    status_bar_handler = create_status_bar();
    main_counter_handler = create_main_counter_bar();
    set_active_window(main_win_handler);
    // The map has to be set up before windowproc, which draws cell 0,0 and reads its content at
    // once.
    init_kb_map_table();
    draw_keyboard_window();
    create_help_window();
    set_main_counter_bar(max_memory, main_win_handler);
    windowproc();
    // Reached once windowproc returns; the window is widened to the full screen first so that the
    // clear covers everything.
    con::set_window(1, 1, con::kColumns, con::kRows);
    con::set_background(BLACK);
    con::set_foreground(WHITE);
    con::clear_window();
}
