// SPDX-License-Identifier: GPL-3.0-or-later
// The special-code editor: makes a key a lock key (Caps, Num, Scroll) or a multi-shift level.
#pragma once

void enter_special_window(int row, int col);
