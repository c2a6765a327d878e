// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration window: the keypad's options as YES/NO items over the middle of the main
// window, kept in the option bytes sysctrl and mcrctrl.
#pragma once

// One option: where its value stands, the value, and its two texts.
struct ParaMAP {
    unsigned char pos[2];  // column, row in the window's text area
    unsigned char val;
    char sym1[4];  // shown when val is not 0
    char sym2[4];  // shown when val is 0
};

// row1, col1: the current cell, drawn plainly while the window is open.
void init_config_window(int row1, int col1);
