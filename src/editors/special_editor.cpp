#include "editors/special_editor.h"

#include <cstdint>
#include <cstring>

#include "core/keymap.h"
#include "core/panel.h"
#include "platform/console.h"
#include "screen/input.h"
#include "screen/windows.h"

namespace {

const char* const SPECIAL_ENTRY_TEXT =
    "Press Esc key to return | Caps(ALT+C) Num(ALT+U) Scroll(ALT+O) MultShift(ALT+M)";

// A special code costs one byte of keyboard memory while the key holds one.
struct SPECIAL_RUN {
    KEYMAP* key;
    unsigned int hasvalue;
};

void change_memory_count(int change) {
    left_memory_value = static_cast<int16_t>(left_memory_value + change);
    show_main_counter(left_memory_value, enter_box_handler);
}

// Charges the byte that a first code needs; false when there is no memory for it.
bool charge_byte(SPECIAL_RUN& run) {
    if (run.hasvalue) return true;
    if (left_memory_value <= 0) {
        beep();
        return false;
    }
    run.hasvalue = 1;
    change_memory_count(-1);
    return true;
}

void release_byte(SPECIAL_RUN& run) {
    run.hasvalue = 0;
    change_memory_count(+1);
}

void set_code(SPECIAL_RUN& run, uint8_t code) {
    if (charge_byte(run)) run.key->keyvalue[0] = code;
}

// Empty and the lock codes go to level 1; the top level stays.
void step_level(SPECIAL_RUN& run) {
    if (!charge_byte(run)) return;
    int level = run.key->keyvalue[0];
    if (level != MULTI_SHIFT_MAX) {
        ++level;
        if (level > MULTI_SHIFT_MAX) level = 1;
    }
    run.key->keyvalue[0] = static_cast<uint8_t>(level);
}

// A level counts down quietly and beeps when it runs out; a lock code goes at once, with a beep.
void step_back(SPECIAL_RUN& run) {
    uint8_t& code = run.key->keyvalue[0];
    if (code >= 1 && code <= MULTI_SHIFT_MAX) {
        --code;
        if (code == 0) {
            beep();
            release_byte(run);
        }
        return;
    }
    beep();
    if (run.hasvalue) release_byte(run);
    code = 0;
}

}  // namespace

void enter_special_window(int row, int col) {
    KEYMAP& key = gKey[row][col];
    int old_x = con::where_x();
    int old_y = con::where_y();
    const int cur_x = 1;
    const int cur_y = 1;

    enter_box_handler = create_enter_window();
    set_status_bar(SPECIAL_ENTRY_TEXT, enter_box_handler);
    con::goto_xy(cur_x, cur_y);

    int tmp_left_memory_value = left_memory_value;
    if (key.attr != SPECIAL_CODE) {
        key.attr = SPECIAL_CODE;
        max_code = static_cast<uint16_t>(content_length(key));
        left_memory_value = static_cast<int16_t>(tmp_left_memory_value + max_code);
        show_main_counter(left_memory_value, enter_box_handler);
        // A code stored later must stand alone, with nothing of the old content behind it.
        memset(key.keyvalue, 0, sizeof key.keyvalue);
    }
    show_special(static_cast<signed char>(key.keyvalue[0]));
    SPECIAL_RUN run = {&key, key.keyvalue[0] != 0 ? 1u : 0u};

    int exit = 0;
    while (!exit) {
        unsigned int keycode = get_key();
        switch (keycode) {
            case KEY_ALT_C:
                set_code(run, CAPS_LOCK_CODE);
                break;
            case KEY_ALT_U:
                set_code(run, NUM_LOCK_CODE);
                break;
            case KEY_ALT_O:
                set_code(run, SCROLL_LOCK_CODE);
                break;
            case KEY_ALT_M:
                step_level(run);
                break;
            case KEY_BACKSPACE:
                step_back(run);
                break;
            case KEY_ESC:
                exit = 1;
                break;
            default:
                beep();
                break;
        }
        show_special(static_cast<signed char>(key.keyvalue[0]));
    }

    if (key.keyvalue[0] == 0) key.attr = NO_DEFINE;
    set_status_bar(IDLE_STATUS_TEXT, enter_box_handler);
    hide_keyvalue_window(row, col);
    display_key_string(row, col);
    set_active_window(main_win_handler);
    con::goto_xy(old_x, old_y);
}
