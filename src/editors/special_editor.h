// The special-code editor: makes a key a lock key (Caps, Num, Scroll) or a multi-shift level.
#pragma once

void enter_special_window(int row, int col);
