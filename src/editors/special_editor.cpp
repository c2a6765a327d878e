// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/special_editor.h"

#include <cstdint>
#include <cstring>

#include "core/model/keymap.h"
#include "core/panel/panel.h"
#include "editors/editor_frame.h"
#include "screen/input.h"
#include "screen/screen_keys.h"

namespace {

const char* const SPECIAL_ENTRY_TEXT =
    "Press Esc key to return | Caps(ALT+C) Num(ALT+U) Scroll(ALT+O) MultShift(ALT+M)";

// A special code costs one byte of keyboard memory while the key holds one.
struct SPECIAL_RUN {
    KEYMAP* key;
    unsigned int hasvalue;
};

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

void set_caps_lock(SPECIAL_RUN& run) {
    set_code(run, CAPS_LOCK_CODE);
}

void set_num_lock(SPECIAL_RUN& run) {
    set_code(run, NUM_LOCK_CODE);
}

void set_scroll_lock(SPECIAL_RUN& run) {
    set_code(run, SCROLL_LOCK_CODE);
}

void show_code(const SPECIAL_RUN& run) {
    show_special(static_cast<signed char>(run.key->keyvalue[0]));
}

// The letters alone do what Alt with them does: Esc returns here, so a terminal without an Alt
// key has no Esc and letter to send for Alt.
constexpr MODAL_KEY<SPECIAL_RUN> SPECIAL_KEYS[] = {
    {KEY_ALT_C, set_caps_lock},       {KEY_ALT_U, set_num_lock},
    {KEY_ALT_O, set_scroll_lock},     {KEY_ALT_M, step_level},
    {KEY_BACKSPACE, step_back},       {char_key('C'), set_caps_lock},
    {char_key('c'), set_caps_lock},   {char_key('U'), set_num_lock},
    {char_key('u'), set_num_lock},    {char_key('O'), set_scroll_lock},
    {char_key('o'), set_scroll_lock}, {char_key('M'), step_level},
    {char_key('m'), step_level},
};

}  // namespace

void enter_special_window(int row, int col) {
    KEYMAP& key = gKey[row][col];
    SAVED_CURSOR entry = open_edit_box(SPECIAL_ENTRY_TEXT, SPECIAL_EDITOR_WINDOW);

    // A code stored later must stand alone, with nothing of the old content behind it.
    if (take_editor_kind(key, SPECIAL_CODE)) memset(key.keyvalue, 0, sizeof key.keyvalue);
    SPECIAL_RUN run = {&key, key.keyvalue[0] != 0 ? 1u : 0u};
    run_modal_keys(SPECIAL_KEYS, run, show_code);

    if (key.keyvalue[0] == 0) clear_key(key);
    close_edit_box(entry, row, col);
}
