// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo of whole changes to the key map: each step holds the kinds, contents, captions
// and option bytes of the map as it stood (the free memory follows from them).
#pragma once

#include <cstdint>

constexpr int UNDO_STEPS = 100;

// What a step changed: a name for the status line, and the key it was made on (row -1 for a change
// of the whole map or of the options).
struct UNDO_NOTE {
    const char* what;
    int row;
    int col;
};

// Forgets every step.
void undo_reset();
// Notes the key map before a command that may change it.
void undo_begin();
// After the command: if the key map is not as undo_begin noted it, the change becomes a step and
// what could be redone is forgotten.
void undo_end(const UNDO_NOTE& note);
// Puts the key map back as it was before the last step (undo) or after the next one (redo); false
// when there is none. `note` tells what the step was.
bool undo_step(UNDO_NOTE* note);
bool redo_step(UNDO_NOTE* note);
