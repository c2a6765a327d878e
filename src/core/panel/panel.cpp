// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/panel/panel.h"

#include <cstdio>

#include "core/model/keymap.h"
#include "core/model/labels.h"
#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/windows.h"

namespace {

// Draws the content panel of one key: display_key_string builds the box, titles it with the label
// and kind, and picks a renderer by that kind. The renderers print one content byte each into
// whatever window and colour are current, so a caller sets those first; the ASCII editor draws its
// edit line through show_char as well. The panel line is 61 columns wide, and these two limits cap
// how many items of a longer content are drawn.
constexpr int SCAN_ITEMS_SHOWN = 15;
constexpr int ASCII_ITEMS_SHOWN = 60;
constexpr uint8_t LEFT_ARROW = 27;

// The panel's middle row, inside its box.
void choose_panel_line(uint8_t attr) {
    con::set_window(10, 17, 70, 17);
    con::set_attr(attr);
}

// The leading space parts the text from the label in the title; an unknown kind gives an empty
// text, which leaves the label alone.
const char* kind_text(uint8_t attr) {
    switch (attr) {
        case NO_DEFINE:
            return " (No define)";
        case SPECIAL_CODE:
            return " (Special code)";
        case SCAN_CODE:
            return " (Scan code)";
        case ASCII_CODE:
            return " (ASCII code)";
        default:
            return "";
    }
}

}  // namespace

void display_key_string(int row, int col) {
    const KEYMAP& key = gKey[row][col];
    SAVED_CURSOR saved = save_cursor(main_win_handler);
    // White on the main window's blue, whatever colour the current key was drawn in.
    con::set_attr(WHITE_ON_BLUE);
    create_border_window(8, 15, 65, 3);

    choose_panel_line(DARK_GREY_ON_CYAN);
    con::clear_window();

    set_active_window(main_win_handler);
    con::goto_xy(10, 15);
    con::set_attr(YELLOW_ON_BLUE);
    con::printf("%s%s", key.symbol, kind_text(key.attr));

    // The title was written in the main window, so the panel line has to be chosen again before a
    // renderer prints. NO_DEFINE has no case below and leaves the line blank.
    choose_panel_line(LIGHT_BLUE_ON_CYAN);
    int length = content_length(key);
    switch (key.attr) {
        case SPECIAL_CODE:
            show_special(static_cast<signed char>(key.keyvalue[0]));
            break;
        case SCAN_CODE:
            for (int i = 0; i < length && i < SCAN_ITEMS_SHOWN; ++i) show_scan(key.keyvalue[i]);
            break;
        case ASCII_CODE:
            for (int i = 0; i < length && i < ASCII_ITEMS_SHOWN; ++i)
                show_char(static_cast<signed char>(key.keyvalue[i]));
            break;
        default:
            break;
    }

    put_cursor_back(saved);
}

void show_special(signed char ch) {
    con::goto_xy(1, 1);
    con::clear_to_eol();
    // Compared as an unsigned byte: a code from 128 up is negative in a signed char and would not
    // match its constant.
    switch (static_cast<uint8_t>(ch)) {
        case 0:
            break;
        case CAPS_LOCK_CODE:
            con::write_text("Caps.");
            break;
        case NUM_LOCK_CODE:
            con::write_text("Num.");
            break;
        case SCROLL_LOCK_CODE:
            con::write_text("Scroll.");
            break;
        default:
            con::printf("<M%d>", ch);
    }
}

void show_scan(unsigned char ch) {
    con::printf("%s ", HostScan_Asc[ch]);
}

// Every byte is shown as its glyph, so a bell, backspace or line feed never moves the line.
void show_char(signed char ch) {
    uint8_t c = static_cast<uint8_t>(ch);
    // A carriage return appears as the left arrow, the same glyph that byte 27 gives.
    con::put_glyph(c == 13 ? LEFT_ARROW : c);
}

// Blanks the edit box, then leaves the main window active with the cursor on the key's label.
void hide_keyvalue_window(int row, int col) {
    choose_window(ENTER_BOX_ID);
    con::set_attr(LIGHT_CYAN_ON_BLUE);
    con::clear_window();
    set_active_window(main_win_handler);
    con::goto_xy(gKey[row][col].pos[0], gKey[row][col].pos[1]);
}

void show_main_counter(int counter, int cur_win_handler) {
    set_main_counter(counter, cur_win_handler);
}
