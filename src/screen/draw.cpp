#include "screen/draw.h"

#include "core/keymap.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/windows.h"

namespace {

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

void draw_box_row(int left, int row, int width, char first, char middle, char last) {
    con::goto_xy(left, row);
    draw_char(first);
    for (int i = 0; i < width - 2; ++i) draw_char(middle);
    draw_char(last);
}

}  // namespace

uint8_t label_attr(const KEYMAP& key) {
    return key.keyvalue[0] ? WHITE_ON_BLUE : LIGHT_CYAN_ON_BLUE;
}

void draw_char(char c) {
    con::write_char(static_cast<uint8_t>(c));
}

void create_border_window(int left, int top, int width, int height) {
    con::set_foreground(WHITE);
    draw_box_row(left, top, width, BOX_TOP_LEFT, BOX_HORIZONTAL, BOX_TOP_RIGHT);
    for (int row = top + 1; row < top + height - 1; ++row) {
        con::goto_xy(left, row);
        draw_char(BOX_VERTICAL);
        con::goto_xy(left + width - 1, row);
        draw_char(BOX_VERTICAL);
    }
    draw_box_row(left, top + height - 1, width, BOX_BOTTOM_LEFT, BOX_HORIZONTAL, BOX_BOTTOM_RIGHT);
}

void create_help_window() {
    static const char* const kHelpLines[] = {
        "Load  (ALT+L)     ASCII-code(ALT+A)      Edit   (Enter) ",
        "Save  (ALT+S)     Scan-code (ALT+N)      Read   (ALT+R) ",
        "Config(ALT+G)     Special   (ALT+P)      Write  (ALT+W) ",
        "Delay (ALT+D)     Layer Sep (ALT+E)      QUIT   (ALT+X) ",
    };
    create_border_window(8, 18, 65, 6);
    con::goto_xy(10, 18);
    con::write_text(" Help ");
    for (int i = 0; i < 4; ++i) {
        con::goto_xy(11, 19 + i);
        con::write_text(kHelpLines[i]);
    }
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
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 11; ++col) {
            const KEYMAP& key = gKey[row][col];
            con::set_attr(label_attr(key));
            con::goto_xy(key.pos[0], key.pos[1]);
            con::printf("%s ", key.symbol);
        }
    }
}

void draw_keyboard_window() {
    clr_main_window();
    draw_kb_map_border();
    draw_kb_map_table();
}
