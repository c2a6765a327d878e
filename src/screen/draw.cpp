// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/draw.h"

#include <cstring>

#include "core/model/keymap.h"
#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "screen/screen_keys.h"
#include "screen/windows.h"

namespace {

// Draws the keyboard map, its frame and the help box through the con:: calls, with the double-line
// box characters of code page 437. The show_ functions save the cursor, choose the main window,
// set the colour, draw and put the cursor back. The create_ functions and draw_kb_map_table choose
// no window themselves and draw in the current one.
constexpr char BOX_TOP_LEFT = '\xC9';
constexpr char BOX_TOP_RIGHT = '\xBB';
constexpr char BOX_BOTTOM_LEFT = '\xC8';
constexpr char BOX_BOTTOM_RIGHT = '\xBC';
constexpr char BOX_HORIZONTAL = '\xCD';
constexpr char BOX_VERTICAL = '\xBA';

void blank_main_rows() {
    for (int row = 2; row <= 23; ++row) {
        con::goto_xy(1, row);
        con::clear_to_eol();
    }
}

// The corners count towards `width`, so `width` - 2 middle characters lie between them.
void draw_box_row(int left, int row, int width, char first, char middle, char last) {
    con::goto_xy(left, row);
    draw_char(first);
    for (int i = 0; i < width - 2; ++i) draw_char(middle);
    draw_char(last);
}

// `window` is a bit tested against the key's mask; a key without help text stands in no box.
bool in_box(const SCREEN_KEY& key, uint8_t window, int line) {
    return key.help && (key.windows & window) && key.place.line == line;
}

// One line of a window's help box: the entries of its keys that stand on it, each at its column,
// blanks between and after them, so that a line drawn over another's leaves nothing of it.
void help_line(uint8_t window, int line, char* text) {
    // `text` must have room for HELP_LINE_LEN + 1 characters.
    memset(text, ' ', HELP_LINE_LEN);
    text[HELP_LINE_LEN] = 0;
    // Entries are copied without their terminating zero, so the blanks behind them stay; each must
    // fit between its column and HELP_LINE_LEN.
    for (const SCREEN_KEY& key : SCREEN_KEYS)
        if (in_box(key, window, line))
            memcpy(text + HELP_COLUMN_AT[key.place.column], key.help, strlen(key.help));
}

// The help box, in the main window: screen columns 8 to 72, rows 19 to 24. Its border's entries
// end two columns before the corner.
constexpr int HELP_BOX_LEFT = 8;
// Counted within the main window, where row 18 is screen row 19.
constexpr int HELP_BOX_TOP = 18;
constexpr int HELP_BOX_WIDTH = 65;
constexpr int HELP_BOX_HEIGHT = 6;
// 18 + 6 - 1 = 23, also the last row that blank_main_rows clears.
constexpr int HELP_BOX_BOTTOM = HELP_BOX_TOP + HELP_BOX_HEIGHT - 1;
constexpr int HELP_BORDER_END = 70;

}  // namespace

uint8_t label_attr(const KEYMAP& key) {
    return key.keyvalue[0] ? WHITE_ON_BLUE : LIGHT_CYAN_ON_BLUE;
}

uint8_t current_key_attr(const KEYMAP& key) {
    return key.keyvalue[0] ? BLINKING_BLUE_ON_LIGHT_GREY : BLINKING_BLUE_ON_CYAN;
}

void draw_map_cell(const KEYMAP& key, bool current) {
    con::goto_xy(key.pos[0], key.pos[1]);
    con::set_attr(current ? current_key_attr(key) : label_attr(key));
    // The blank in place of the mark wipes the old mark when the cell is redrawn as not current.
    con::printf("%s%c", key.symbol, current ? CURRENT_KEY_MARK : ' ');
    // Leaves the cursor at the start of the cell, not behind it.
    con::goto_xy(key.pos[0], key.pos[1]);
}

void draw_char(char c) {
    // Where char is signed, '\xC9' is negative; the cast makes it 0xC9 again.
    con::write_char(static_cast<uint8_t>(c));
}

void create_border_window(int left, int top, int width, int height) {
    con::set_foreground(WHITE);
    draw_box_row(left, top, width, BOX_TOP_LEFT, BOX_HORIZONTAL, BOX_TOP_RIGHT);
    // Only the sides are drawn here, so what lies inside the frame stays: for top 18 and height 6,
    // rows 19 to 22.
    for (int row = top + 1; row < top + height - 1; ++row) {
        con::goto_xy(left, row);
        draw_char(BOX_VERTICAL);
        con::goto_xy(left + width - 1, row);
        draw_char(BOX_VERTICAL);
    }
    draw_box_row(left, top + height - 1, width, BOX_BOTTOM_LEFT, BOX_HORIZONTAL, BOX_BOTTOM_RIGHT);
}

void create_help_window(uint8_t window) {
    create_border_window(HELP_BOX_LEFT, HELP_BOX_TOP, HELP_BOX_WIDTH, HELP_BOX_HEIGHT);
    con::goto_xy(HELP_BOX_LEFT + 2, HELP_BOX_TOP);
    con::write_text(" Help ");
    for (const SCREEN_KEY& key : SCREEN_KEYS) {
        if (!in_box(key, window, HELP_ON_BORDER)) continue;
        // Aligns the text to the right: 10 characters start at 70 + 1 - 10 = 61 and end at column
        // 70.
        con::goto_xy(HELP_BORDER_END + 1 - static_cast<int>(strlen(key.help)), HELP_BOX_TOP);
        con::write_text(key.help);
    }
    for (int line = 0; line < HELP_LINES; ++line) {
        char text[HELP_LINE_LEN + 1];
        help_line(window, line, text);
        con::goto_xy(HELP_BOX_LEFT + 2, HELP_BOX_TOP + 1 + line);
        con::write_text(text);
    }
}

void show_help_box_note(const char* note, int back_window_id) {
    SAVED_CURSOR saved = save_cursor(back_window_id);
    choose_window(MAIN_WIN_ID);
    con::set_attr(WHITE_ON_BLUE);
    // Redrawing the whole bottom border first removes an earlier note; a null `note` leaves just
    // the border.
    draw_box_row(HELP_BOX_LEFT, HELP_BOX_BOTTOM, HELP_BOX_WIDTH, BOX_BOTTOM_LEFT, BOX_HORIZONTAL,
                 BOX_BOTTOM_RIGHT);
    if (note) {
        con::goto_xy(HELP_BOX_LEFT + 2, HELP_BOX_BOTTOM);
        // The precision cuts a long note, and passing it as an argument keeps a % in it from being
        // read as a format.
        con::printf("%.*s", HELP_NOTE_LEN, note);
    }
    put_cursor_back(saved);
}

void show_help_box(uint8_t window, int back_window_id) {
    SAVED_CURSOR saved = save_cursor(back_window_id);
    choose_window(MAIN_WIN_ID);
    con::set_attr(WHITE_ON_BLUE);
    create_help_window(window);
    put_cursor_back(saved);
}

void clr_main_window() {
    choose_window(MAIN_WIN_ID);
    blank_main_rows();
}

void draw_kb_map_border() {
    choose_window(MAIN_WIN_ID);
    create_border_window(16, 3, 46, 9);
}

void draw_kb_map_table() {
    // MAX_ROW and MAX_COL are the last indices, not counts, hence <=.
    for (int row = 0; row <= MAX_ROW; ++row)
        for (int col = 0; col <= MAX_COL; ++col) draw_map_cell(gKey[row][col], false);
}

void draw_keyboard_window() {
    // Clearing must come first, as it would blank the frame and the cells; it also chooses the
    // window the table is drawn in.
    clr_main_window();
    draw_kb_map_border();
    draw_kb_map_table();
}
