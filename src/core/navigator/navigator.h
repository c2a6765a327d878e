// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up and end, and the navigator, its one main loop.
#pragma once

// Builds the screen, with `start_map` loaded as Alt+L loads a file when it is given, runs the
// navigator until Alt+X and gives the screen back.
void vrn718_main(const char* start_map = nullptr);
// Returns 0 when the user presses Alt+X.
int windowproc();
