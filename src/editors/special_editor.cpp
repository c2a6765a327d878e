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

// A special code costs one byte of keyboard memory while the key holds one. The editor works on
// the key itself, so the map's count is the one shown.
struct SPECIAL_RUN {
    KEYMAP* key;
};

void show_memory_left() {
    show_editor_memory_left(content_memory_left(gKeymapSet));
}

// A first code needs a byte; false, with a beep, when there is no memory for it.
bool may_take_code(const SPECIAL_RUN& run) {
    if (run.key->keyvalue[0] != 0 || content_memory_left(gKeymapSet) > 0) return true;
    beep();
    return false;
}

// Stores a code and shows the count when the key had none.
void put_code(SPECIAL_RUN& run, uint8_t code) {
    bool first = run.key->keyvalue[0] == 0;
    run.key->keyvalue[0] = code;
    if (first) show_memory_left();
}

void set_code(SPECIAL_RUN& run, uint8_t code) {
    if (may_take_code(run)) put_code(run, code);
}

// Empty and the lock codes go to level 1; the top level stays.
void step_level(SPECIAL_RUN& run) {
    if (!may_take_code(run)) return;
    int level = run.key->keyvalue[0];
    if (level != MULTI_SHIFT_MAX) {
        ++level;
        if (level > MULTI_SHIFT_MAX) level = 1;
    }
    put_code(run, static_cast<uint8_t>(level));
}

// A level counts down quietly and beeps when it runs out; a lock code goes at once, with a beep.
// The byte comes back once the key holds no code.
void step_back(SPECIAL_RUN& run) {
    uint8_t& code = run.key->keyvalue[0];
    if (code >= 1 && code <= MULTI_SHIFT_MAX) {
        --code;
        if (code == 0) {
            beep();
            show_memory_left();
        }
        return;
    }
    beep();
    bool had_code = code != 0;
    code = 0;
    if (had_code) show_memory_left();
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
    SPECIAL_RUN run = {&key};
    run_modal_keys(SPECIAL_KEYS, run, show_code);

    if (key.keyvalue[0] == 0) clear_key(key);
    close_edit_box(entry, row, col);
}
