// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/config_window.h"

#include <cstdint>

#include "core/model/keymap.h"
#include "editors/editor_frame.h"
#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/screen_keys.h"
#include "screen/windows.h"

namespace {

// Lets the user change the keypad's options held in sysctrl and mcrctrl. init_config_window
// unpacks the bits of both bytes into a CONFIG_RUN, draws the box and gives control to
// run_modal_keys, which works through the CONFIG_KEYS handlers and draw_values. The handlers
// change only the working copy; the option bytes are put together again from it once the key loop
// ends.
constexpr int PARA_COUNT = 7;
// Items 0 to 2 are shown and changed; 3 to 6 carry the low bits of mcrctrl through unseen.
constexpr int SHOWN_ITEMS = 3;
// An item's index is also its cursor row and, for the shown items, its bit in sysctrl.
constexpr int BEEP_ENABLE = 0;
constexpr int BEEP_NOP_KEY = 2;

// "NO " is padded to the length of "YES" so that it overwrites it fully. The positions of the last
// four items are not used, since drawing stops at SHOWN_ITEMS.
const ParaMAP PARA_INIT[PARA_COUNT] = {
    {{20, 3}, 0, "YES", "NO "}, {{20, 4}, 0, "YES", "NO "}, {{20, 5}, 0, "YES", "NO "},
    {{50, 2}, 0, "YES", "NO "}, {{50, 3}, 0, "YES", "NO "}, {{50, 4}, 0, "YES", "NO "},
    {{50, 5}, 0, "YES", "NO "},
};

// Each label is 18 characters: written from column 2, it ends right before the value at column 20.
const char* const LABELS[SHOWN_ITEMS] = {
    " Beep enable:     ",
    " Send break_code: ",
    " Beep (nop key):  ",
};

const char* const NOTE[] = {
    " Note: This setting will be effected",
    "       only after re-plug in the ",
    "       keyboard connector.",
};

// The box covers screen columns 8 to 72, rows 13 to 18; its lower half is where the content
// panel stands.
constexpr int BOX_WIDTH = 65;
constexpr int BOX_HEIGHT = 6;

// The cursor goes back to the start of the value, so it rests on the item drawn last.
void draw_value(const ParaMAP& item, uint8_t attr) {
    int x = item.pos[0];
    int y = item.pos[1];
    con::set_attr(attr);
    con::goto_xy(x, y);
    con::write_text(item.val ? item.sym1 : item.sym2);
    con::goto_xy(x, y);
}

void write_at(int x, int y, const char* text) {
    con::goto_xy(x, y);
    con::write_text(text);
}

void draw_box(uint8_t key_attr) {
    con::set_window(8, 13, 79, 18);
    con::set_attr(key_attr);
    // Window row 4 is screen row 16, where the content panel's box begins. Each delete pulls the
    // rows below up, so three at the same place remove its three rows.
    con::goto_xy(1, 4);
    for (int i = 0; i < 3; ++i) con::delete_line();
    create_border_window(1, 1, BOX_WIDTH, BOX_HEIGHT);
    con::set_attr(BLINKING_RED_ON_BLUE);
    for (int i = 0; i < 3; ++i) write_at(25, 3 + i, NOTE[i]);
    con::set_attr(LIGHT_CYAN_ON_BLUE);
    write_at(3, 1, " Config ");
    for (int i = 0; i < SHOWN_ITEMS; ++i) write_at(2, 3 + i, LABELS[i]);
}

// The window's working values: the items and the one the cursor is on.
struct CONFIG_RUN {
    ParaMAP para[PARA_COUNT];
    int row;
};

// Item 2 may be YES only while item 0 is.
void toggle(CONFIG_RUN& run) {
    ParaMAP* para = run.para;
    if (run.row == BEEP_NOP_KEY && !para[BEEP_ENABLE].val)
        para[BEEP_NOP_KEY].val = 0;
    else
        para[run.row].val = para[run.row].val ? 0 : 1;
    // Covers item 0 being switched off: with items 0 and 2 at YES, a change of item 0 leaves both
    // at NO, and switching it on again does not bring item 2 back.
    if (!para[BEEP_ENABLE].val) para[BEEP_NOP_KEY].val = 0;
}

void move_up(CONFIG_RUN& run) {
    if (run.row > 0) --run.row;
}

void move_down(CONFIG_RUN& run) {
    // Stops at the last shown item, so the cursor cannot reach the hidden ones.
    if (run.row < SHOWN_ITEMS - 1) ++run.row;
}

void draw_values(const CONFIG_RUN& run) {
    // Draws every shown item, since one toggle can change two of them; the current one comes last
    // to keep the cursor.
    for (int i = 0; i < SHOWN_ITEMS; ++i) draw_value(run.para[i], WHITE_ON_BLUE);
    draw_value(run.para[run.row], BLINKING_WHITE_ON_BLUE);
}

constexpr MODAL_KEY<CONFIG_RUN> CONFIG_KEYS[] = {
    {KEY_UP, move_up},
    {KEY_DOWN, move_down},
    {KEY_SPACE, toggle},
};

}  // namespace

void init_config_window(int row1, int col1) {
    const KEYMAP& key = gKey[row1][col1];
    CONFIG_RUN run{};
    ParaMAP* para = run.para;
    for (int i = 0; i < PARA_COUNT; ++i) para[i] = PARA_INIT[i];
    // Bit i belongs to item i: a sysctrl of 5 gives YES, NO, YES.
    for (int i = 0; i < SHOWN_ITEMS; ++i) para[i].val = (sysctrl >> i) & 1;
    for (int i = SHOWN_ITEMS; i < PARA_COUNT; ++i) para[i].val = (mcrctrl >> (i - SHOWN_ITEMS)) & 1;

    set_status_bar("Config  | Press Esc key to return | Press Spacebar key to change",
                   main_win_handler);
    show_help_box(OPTIONS_WINDOW, main_win_handler);
    uint8_t key_attr = label_attr(key);
    con::set_attr(key_attr);
    // Written without a move to the label first, so the cursor must already stand on the current
    // key.
    con::write_text(key.symbol);
    int old_x = key.pos[0];
    int old_y = key.pos[1];
    draw_box(key_attr);

    run_modal_keys(CONFIG_KEYS, run, draw_values);

    sysctrl = static_cast<uint8_t>(para[0].val + 2 * para[1].val + 4 * para[2].val);
    mcrctrl =
        static_cast<uint8_t>(para[3].val + 2 * para[4].val + 4 * para[5].val + 8 * para[6].val);
    con::set_attr(LIGHT_CYAN_ON_BLUE);
    // Blanks only the upper three rows; the lower three belong to the content panel, which the
    // navigator redraws before its next key.
    for (int y = 1; y <= 3; ++y) {
        con::goto_xy(1, y);
        con::printf("%*s", BOX_WIDTH, "");
    }
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    set_active_window(main_win_handler);
    con::goto_xy(old_x, old_y);
    show_help_box(KEY_MAP_WINDOW, main_win_handler);
}
