// SPDX-License-Identifier: GPL-3.0-or-later
// The ASCII editor: a key's content as the characters typed, with Enter as a carriage return.
#pragma once

void enter_ascii_window(int row, int col);
// Draws the edit line: one character a byte, the cursor at column cur.
void show_asc_str(char* buffer, int head, int cur);
