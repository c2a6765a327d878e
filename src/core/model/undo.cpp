// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/undo.h"

#include <cstring>

#include "core/model/keymap.h"

namespace {

constexpr int STATE_CELLS = KEYPAD_CELLS + 1;  // the keypad's cells and the spare

struct CELL_STATE {
    uint8_t attr;
    uint8_t content[MAX_CONTENT];  // NUL-terminated unless all 255 bytes are content
    char caption[CAPTION_SIZE];
    bool operator==(const CELL_STATE&) const = default;
};

struct MAP_STATE {
    uint8_t sysctrl, mcrctrl;
    CELL_STATE cells[STATE_CELLS];
    bool operator==(const MAP_STATE&) const = default;
};

// The map after each kept step, oldest first, in a ring: history[at] is the map as it stands now.
// One more than the steps kept, as the oldest state is the one the first step changed.
constexpr int HISTORY = UNDO_STEPS + 1;
MAP_STATE history[HISTORY];
UNDO_NOTE notes[HISTORY];  // notes[i]: the step that led to history[i]
int oldest = 0;
int count = 0;  // states held; 0 until the first step
int at = 0;     // index from oldest of the state now in force
MAP_STATE before;

KEYMAP& cell_key(int cell) {
    if (cell == STATE_CELLS - 1) return gKey[SPARE_ROW][SPARE_COL];
    return gKey[cell / KEYPAD_COLS][cell % KEYPAD_COLS];
}

void take_state(MAP_STATE* state) {
    memset(state, 0, sizeof *state);
    state->sysctrl = sysctrl;
    state->mcrctrl = mcrctrl;
    for (int cell = 0; cell < STATE_CELLS; ++cell) {
        const KEYMAP& key = cell_key(cell);
        state->cells[cell].attr = key.attr;
        memcpy(state->cells[cell].content, key.keyvalue, static_cast<size_t>(content_length(key)));
        memcpy(state->cells[cell].caption, key.caption, CAPTION_SIZE);
    }
}

void put_state(const MAP_STATE& state) {
    sysctrl = state.sysctrl;
    mcrctrl = state.mcrctrl;
    for (int cell = 0; cell < STATE_CELLS; ++cell) {
        KEYMAP& key = cell_key(cell);
        key.attr = state.cells[cell].attr;
        memset(key.keyvalue, 0, sizeof key.keyvalue);
        memcpy(key.keyvalue, state.cells[cell].content, MAX_CONTENT);
        memcpy(key.caption, state.cells[cell].caption, CAPTION_SIZE);
    }
}

int slot(int index) {
    return (oldest + index) % HISTORY;
}

}  // namespace

void undo_reset() {
    oldest = count = at = 0;
}

void undo_begin() {
    take_state(&before);
}

void undo_end(const UNDO_NOTE& note) {
    MAP_STATE now;
    take_state(&now);
    if (now == before) return;
    if (count == 0) {
        history[slot(0)] = before;
        count = 1;
        at = 0;
    }
    count = at + 1;  // what could be redone is gone
    if (count == HISTORY) {
        oldest = slot(1);
        --count;
        --at;
    }
    history[slot(count)] = now;
    notes[slot(count)] = note;
    ++count;
    ++at;
}

bool undo_step(UNDO_NOTE* note) {
    if (at == 0) return false;
    *note = notes[slot(at)];
    --at;
    put_state(history[slot(at)]);
    return true;
}

bool redo_step(UNDO_NOTE* note) {
    if (at + 1 >= count) return false;
    ++at;
    *note = notes[slot(at)];
    put_state(history[slot(at)]);
    return true;
}
