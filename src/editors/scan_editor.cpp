// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/scan_editor.h"

#include <cstdint>

#include "core/model/keymap.h"
#include "core/panel/panel.h"
#include "editors/edit_line.h"
#include "editors/raw_capture.h"
#include "editors/scan_tables.h"
#include "platform/pc/scan_codes.h"
#include "platform/ports/ports.h"
#include "platform/terminal/console.h"
#include "screen/input.h"
#include "screen/screen_keys.h"
#include "screen/windows.h"

namespace {

// Every label is three letters and a blank.
constexpr int ITEM_WIDTH = 4;
constexpr int SCAN_W = BOX_LEN / ITEM_WIDTH;

// The prefix of an extended key is the same byte in both code sets.
static_assert(EXT_PREFIX == platform::kExtendedPrefix);
constexpr uint8_t KEYPAD_STAR = 0x7C;
constexpr uint8_t F_KEY = 0x2B;

const char* const CAPTURE_TEXT =
    "Capture |  Press the key to store: the next key is taken, Esc too";

// The content bytes of a captured key: one for an ordinary key, E0 and the code for an extended
// one. A captured F key stands for the break prefix (a typed f is the F key itself), and Print
// Screen takes PRTSC_CODE so that it does not show as keypad *.
int bytes_of_capture(int scancode, uint8_t bytes[2]) {
    uint8_t code = KeyScanCode[scancode & 0x7F];
    switch (scancode >> 8) {
        case platform::kExtendedPrefix:
            bytes[0] = EXT_PREFIX;
            bytes[1] = code == KEYPAD_STAR ? PRTSC_CODE : code;
            return 2;
        case platform::kPausePrefix:
            bytes[0] = EXT_PREFIX;
            bytes[1] = KeyScanCode[PAUSE_SCAN];
            return 2;
        default:
            bytes[0] = code == F_KEY ? BREAK_PREFIX : code;
            return 1;
    }
}

// Each byte of an extended key passes the checks on its own, so one byte of room keeps the
// prefix; once memory runs out, the second byte is not tried.
void store_capture(EDIT_LINE& line, const LINE_EDITOR& editor, int scancode) {
    uint8_t bytes[2];
    int count = bytes_of_capture(scancode, bytes);
    if (store_byte(line, editor, bytes[0]) != STORE_RESULT::NO_MEMORY && count == 2)
        store_byte(line, editor, bytes[1]);
}

// The status line says that the next key is taken, whatever it is, and the editor's own text
// comes back after it.
void capture_key(EDIT_LINE& line, const LINE_EDITOR& editor) {
    set_status_bar(CAPTURE_TEXT, enter_box_handler);
    cursor(CURSOR_BLOCK);
    LINK_PORT keypad = link_port(platform::port_backend());
    int scancode = get_scan_code(keypad);
    cursor(CURSOR_UNDERLINE);
    set_status_bar(line.edit_status == EDIT_INSERT ? editor.entry_text : editor.mode_text[1],
                   enter_box_handler);
    if (scancode == NO_KEY) {
        beep();
        return;
    }
    store_capture(line, editor, scancode);
}

// Tab and Enter are typed keys like any other: they store the codes of the Tab and Enter keys,
// as a capture of them does. (Storing nothing for them left a user who typed them with a
// content short of the keys meant, and nothing on the screen said why.)
void scan_content_key(EDIT_LINE& line, const LINE_EDITOR& editor) {
    if (line.keycode == KEY_ESC) {
        capture_key(line, editor);
        return;
    }
    // Esc and a key soon after it, which a terminal may send as one Alt key (tmux within its
    // escape-time): the capture of that key, as Esc and the key apart would have been.
    if (line.keycode < 0x100) {
        int scancode = scan_code_with_alt(con::last_key());
        if (scancode != NO_KEY) {
            store_capture(line, editor, scancode);
            return;
        }
    }
    uint8_t ch1 = static_cast<uint8_t>(line.keycode >> 8);
    // Extended codes have no character; characters from 0x80 up have no key on the US layout.
    if (ch1 == 0 || ch1 >= 0x80) return;
    store_byte(line, editor, KeyScanCode[asc_scan(ch1)]);
}

const LINE_EDITOR SCAN_EDITOR = {
    SCAN_CODE,
    SCAN_EDITOR_WINDOW,
    SCAN_W,
    KEY_ALT_N,
    "Edit scan code mode |  Press 'ALT+N' to return                  |  INS",
    {
        "Edit scan code mode |  Press 'ATL+N' to return                  |  INS",
        "Edit scan code mode |  Press 'ATL+N' to return                  |  OVL",
    },
    scan_content_key,
    show_scan_str,
    true,
};

}  // namespace

void enter_scan_window(int row, int col) {
    run_line_editor(SCAN_EDITOR, row, col);
}

void show_scan_str(char* buffer, int head, int cur) {
    draw_edit_line(buffer, head, cur, SCAN_W, ITEM_WIDTH, show_scan);
}
