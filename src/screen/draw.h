// Boxes, the help box and the key map drawing.
#pragma once

#include <cstdint>

#include "core/keymap.h"

// The colour of a key's label on the map: brighter once the key has content.
uint8_t label_attr(const KEYMAP& key);

void draw_char(char c);
void create_border_window(int left, int top, int width, int height);
void create_help_window();
void clr_main_window();
void draw_kb_map_border();
void draw_kb_map_table();
void draw_keyboard_window();
