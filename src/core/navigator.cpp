#include "core/navigator.h"

#include <cstdint>
#include <cstring>

#include "core/keymap.h"
#include "core/panel.h"
#include "editors/ascii_editor.h"
#include "editors/config_window.h"
#include "editors/scan_editor.h"
#include "editors/special_editor.h"
#include "files/load.h"
#include "files/save.h"
#include "link/program.h"
#include "link/readout.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/windows.h"

namespace {

constexpr uint16_t MAX_ROW = 5;
constexpr uint16_t MAX_COL = 10;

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
    con::goto_xy(key.pos[0], key.pos[1]);
}

// One step in a direction, wrapping within the keypad and skipping cells without a label.
void move(int* row, int* col, int d_row, int d_col) {
    do {
        *row = (*row + d_row + MAX_ROW + 1) % (MAX_ROW + 1);
        *col = (*col + d_col + MAX_COL + 1) % (MAX_COL + 1);
    } while (gKey[*row][*col].symbol[0] == 0);
}

void delete_content(KEYMAP& key) {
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
    clip.temp_buff[length] = 0;
}

void paste_content(KEYMAP& key, const Clipboard& clip) {
    if (!clip.filled) {
        beep();
        return;
    }
    int pasted = static_cast<int>(strlen(reinterpret_cast<const char*>(clip.temp_buff)));
    left_memory_value = static_cast<int16_t>(left_memory_value + content_length(key) - pasted);
    key.attr = clip.temp_attr;
    memcpy(key.keyvalue, clip.temp_buff, static_cast<size_t>(pasted) + 1);
    show_main_counter(left_memory_value, main_win_handler);
}

}  // namespace

int windowproc() {
    int row = 0;
    int col = 0;
    Clipboard clip{};
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    draw_cell(row, col, true);
    for (;;) {
        display_key_string(row, col);
        uint16_t old_row = static_cast<uint16_t>(row);
        uint16_t old_col = static_cast<uint16_t>(col);
        uint16_t keycode = get_key();
        KEYMAP& key = gKey[row][col];
        switch (keycode) {
            case KEY_ALT_X:
                return 0;
            case KEY_ALT_C:
                copy_content(key, clip);
                break;
            case KEY_ALT_V:
                paste_content(key, clip);
                break;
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
                if (key.attr == SPECIAL_CODE)
                    enter_special_window(row, col);
                else if (key.attr == SCAN_CODE)
                    enter_scan_window(row, col);
                else
                    enter_ascii_window(row, col);
                break;
            default:
                beep();
                break;
        }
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
    init_kb_map_table();
    draw_keyboard_window();
    create_help_window();
    set_main_counter_bar(max_memory, main_win_handler);
    windowproc();
    con::set_window(1, 1, con::kColumns, con::kRows);
    con::set_background(BLACK);
    con::set_foreground(WHITE);
    con::clear_window();
}
