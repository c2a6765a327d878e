// SPDX-License-Identifier: GPL-3.0-or-later
// The content panel of the current key and the renderers of content bytes.
#pragma once

void display_key_string(int row, int col);
void show_special(signed char ch);
void show_scan(unsigned char ch);
void show_char(signed char ch);
void hide_keyvalue_window(int row, int col);
void show_main_counter(int counter, int cur_win_handler);
