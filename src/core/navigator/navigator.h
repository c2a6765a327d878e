// The program's start-up and end, and the navigator, its one main loop.
#pragma once

// Builds the screen, runs the navigator until Alt+X and gives the screen back.
void vrn718_main();
// Returns 0 when the user presses Alt+X.
int windowproc();
