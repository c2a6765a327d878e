// SPDX-License-Identifier: GPL-3.0-or-later
// What every key content editor does on entry and at the end, and the keyboard memory count
// shown while it edits: the map's count, with the key holding what the editor holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/model/keymap.h"
#include "screen/help_screen.h"
#include "screen/input.h"
#include "screen/windows.h"

// Opens the edit line with `entry_text` on the status line and the help box of `window`
// (SCREEN_WINDOW), the cursor in the edit line's first column, and gives where the cursor stood in
// the main window when the editor was called.
SAVED_CURSOR open_edit_box(const char* entry_text, uint8_t window);
// Puts the navigator's text and help box back, blanks the edit line, redraws the key's content
// panel and returns to the main window with the cursor where it was.
void close_edit_box(const SAVED_CURSOR& entry, int row, int col);

// Shows `left` (content_memory_left) on the counter line, coming back to the edit line.
void show_editor_memory_left(int left);

// Gives the key of the screen's map the editor's kind if it has another: its old content is
// gone (its first byte 0) and its bytes are given back on the counter line. False if the kind
// was the same.
bool take_editor_kind(KEYMAP& key, uint8_t kind);

// A key of a modal window and what it does to the window's working values.
template <typename STATE>
struct MODAL_KEY {
    uint16_t keycode;
    void (*act)(STATE& state);
};

// The key loop of a modal window that ends on Esc or F10 (and on a stop): each key that `keys`
// names acts on `state`, F1 shows the help screen, any other key beeps. `show` draws the state
// before the first key and after every key, Esc included.
template <typename STATE, size_t KEY_COUNT>
void run_modal_keys(const MODAL_KEY<STATE> (&keys)[KEY_COUNT], STATE& state,
                    void (*show)(const STATE& state)) {
    // Its Alt keys are also read from a Meta character where the terminal sends Alt so.
    uint16_t keycodes[KEY_COUNT];
    for (size_t i = 0; i < KEY_COUNT; ++i) keycodes[i] = keys[i].keycode;
    show(state);
    for (;;) {
        uint16_t keycode = get_key(ALT_COMMANDS{keycodes, static_cast<int>(KEY_COUNT), false});
        const MODAL_KEY<STATE>* found = nullptr;
        for (const MODAL_KEY<STATE>& key : keys)
            if (key.keycode == keycode) found = &key;
        bool leaves = keycode == KEY_ESC || keycode == KEY_F10 || keycode == KEY_STOP;
        if (found)
            found->act(state);
        else if (keycode == KEY_F1)
            show_help_screen();
        else if (!leaves)
            beep();
        show(state);
        if (leaves) return;
    }
}
