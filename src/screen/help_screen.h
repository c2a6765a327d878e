// SPDX-License-Identifier: GPL-3.0-or-later
// The help screen (F1): every key of every window, grouped by window, over the whole screen.
#pragma once

// Shows the help screen until a key is pressed, then puts the screen back as it was: its cells,
// colours, window, colour, cursor and cursor shape.
void show_help_screen();
