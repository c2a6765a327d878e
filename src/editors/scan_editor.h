// SPDX-License-Identifier: GPL-3.0-or-later
// The scan-code editor: a key's content as keyboard scan codes (set 2), typed as characters or
// captured raw from the keyboard controller after Esc.
#pragma once

void enter_scan_window(int row, int col);
// Draws the edit line: each byte as its label, the cursor under the label at column cur.
void show_scan_str(char* buffer, int head, int cur);
