// SPDX-License-Identifier: GPL-3.0-or-later
// Boxes, the help box and the key map drawing.
#pragma once

#include <cstdint>

#include "core/model/keymap.h"
#include "screen/screen_keys.h"

// The colour of a key's label on the map: brighter once the key has content.
uint8_t label_attr(const KEYMAP& key);
// The current key's colour: the label's own reversed, blinking, with CURRENT_KEY_MARK (a
// left-pointing triangle) after it, so that it shows where the terminal does not blink.
uint8_t current_key_attr(const KEYMAP& key);
constexpr char CURRENT_KEY_MARK = '\x11';
// Draws a key's label on the map, as the current key or plainly, the cursor left on its label.
void draw_map_cell(const KEYMAP& key, bool current);

void draw_char(char c);
void create_border_window(int left, int top, int width, int height);
// The help box of a window (SCREEN_WINDOW), drawn in the current window and colour.
void create_help_window(uint8_t window = KEY_MAP_WINDOW);
// The same, in white on blue in the main window, coming back to window back_window_id with the
// cursor where it was: what a window shows when it opens and the key map when it closes.
void show_help_box(uint8_t window, int back_window_id);
// A note on the help box's lower border, just above the status line (at most HELP_NOTE_LEN
// characters), or the plain border again for nullptr; back to window back_window_id as above.
constexpr int HELP_NOTE_LEN = 59;
void show_help_box_note(const char* note, int back_window_id);
void clr_main_window();
void draw_kb_map_border();
void draw_kb_map_table();
void draw_keyboard_window();
