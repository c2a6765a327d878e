// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/ascii_editor.h"

#include <cstdint>

#include "core/model/keymap.h"
#include "core/panel/panel.h"
#include "editors/edit_line.h"
#include "screen/input.h"
#include "screen/screen_keys.h"

namespace {

// Supplies the ASCII kind of content to the shared line editor. enter_ascii_window hands the
// ASCII_EDITOR table to run_line_editor, which calls back ascii_content_key for keys it does not
// handle itself and show_asc_str to draw.
constexpr int ASCII_W = BOX_LEN;
constexpr uint8_t CARRIAGE_RETURN = 0x0D;
// Ctrl+], the one control character the keyboard can type.
constexpr uint8_t GROUP_SEPARATOR = 0x1D;
// From here up a byte cannot travel in a key map image.
constexpr uint8_t FIRST_IMAGE_MARKER = 0xFA;

// Lets through 0x1D, 0x20 to 0x7E and 0x81 to 0xF9; 0x7F, 0x80 and the other control characters
// are refused.
bool is_storable(uint8_t c) {
    return c == GROUP_SEPARATOR || (c >= 0x20 && c <= 0x7E) ||
           (c >= 0x81 && c < FIRST_IMAGE_MARKER);
}

void ascii_content_key(EDIT_LINE& line, const LINE_EDITOR& editor) {
    if (line.keycode == KEY_ENTER) {
        store_byte(line, editor, CARRIAGE_RETURN);
        return;
    }
    // The typed character is the high byte of the key code: 0x41 there is 'A'. A refused byte
    // below 0xFA is dropped silently.
    uint8_t c = static_cast<uint8_t>(line.keycode >> 8);
    if (is_storable(c))
        store_byte(line, editor, c);
    else if (c >= FIRST_IMAGE_MARKER)
        beep();
}

// The insert text stands first because mode_text is indexed by edit_status - 1.
const LINE_EDITOR ASCII_EDITOR = {
    ASCII_CODE,
    ASCII_EDITOR_WINDOW,
    ASCII_W,
    KEY_ALT_A,
    "Edit ASCII code mode |  Press 'ALT+A' to return                  |  INS",
    {
        "Edit ASCII code mode |  Press 'ALT+A' to return                  |  INS",
        "Edit ASCII code mode |  Press 'ALT+A' to return                  |  OVL",
    },
    ascii_content_key,
    show_asc_str,
};

}  // namespace

void enter_ascii_window(int row, int col) {
    run_line_editor(ASCII_EDITOR, row, col);
}

void show_asc_str(char* buffer, int head, int cur) {
    draw_edit_line(buffer, head, cur, ASCII_W, 1,
                   [](unsigned char c) { show_char(static_cast<signed char>(c)); });
}
