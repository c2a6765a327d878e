// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/console.h"

#include <cstdarg>
#include <cstdio>

#include "platform/terminal/frontend.h"

namespace con {
namespace {

// A freshly started PC: a blank grey-on-black screen, the whole-screen window, the cursor at the
// top left and the usual underline.
Screen fresh_screen() {
    Screen screen;
    for (auto& row : screen.cells)
        for (auto& c : row) c = {' ', 0x07};
    screen.window = {1, 1, kColumns, kRows};
    screen.x = screen.y = 1;
    screen.attr = 0x07;
    screen.cursor_shape = {6, 7};
    screen.bells = 0;
    return screen;
}

Screen the_screen = fresh_screen();
// The scan code of an extended key, handed out on the read after its 0.
int pending_scan = -1;
bool mouse_clicks_taken = false;
bool alt_as_meta = false;  // the terminal has shown that it sends Alt as Meta
// Also the latch for a stop: once its stop flag is set, read_char() uses this event again and no
// longer asks the front end, until reset() clears it.
platform::KeyEvent last_read = {};
int last_click_x = 0;
int last_click_y = 0;

int window_width() {
    return the_screen.window.right - the_screen.window.left + 1;
}
int window_height() {
    return the_screen.window.bottom - the_screen.window.top + 1;
}

Cell& cell_at(int x, int y) {
    // The window's edge and x, y are all 1-based, so two is taken off to reach the 0-based array:
    // with the window's left at 11, x = 1 is column index 10. Nothing is checked here; callers
    // keep x and y inside the window.
    return the_screen.cells[the_screen.window.top + y - 2][the_screen.window.left + x - 2];
}

void blank_row(int y) {
    for (int x = 1; x <= window_width(); ++x) cell_at(x, y) = {' ', the_screen.attr};
}

void scroll_up() {
    // Rows are copied from the top down, so each is read before it is overwritten. Cells outside
    // the window stay as they are, and the freed bottom row takes the current colour.
    for (int y = 1; y < window_height(); ++y)
        for (int x = 1; x <= window_width(); ++x) cell_at(x, y) = cell_at(x, y + 1);
    blank_row(window_height());
}

void line_feed() {
    // The column is kept; on the window's last row the text moves up and the cursor stays.
    if (the_screen.y < window_height())
        ++the_screen.y;
    else
        scroll_up();
}

}  // namespace

Screen& screen() {
    return the_screen;
}

void reset() {
    the_screen = fresh_screen();
    pending_scan = -1;
    mouse_clicks_taken = false;
    alt_as_meta = false;
    last_read = {};
}

void set_window(int left, int top, int right, int bottom) {
    // A rectangle that is off the screen or inside out is ignored whole: the old window and the
    // cursor stay. One that is accepted always sends the cursor home, since its old position may
    // lie outside.
    if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom)
        return;
    the_screen.window = {left, top, right, bottom};
    the_screen.x = the_screen.y = 1;
}

void goto_xy(int x, int y) {
    // A position outside the window leaves the cursor where it was, which keeps x and y valid for
    // cell_at().
    if (x < 1 || y < 1 || x > window_width() || y > window_height()) return;
    the_screen.x = x;
    the_screen.y = y;
}

int where_x() {
    return the_screen.x;
}
int where_y() {
    return the_screen.y;
}

void set_attr(uint8_t attr) {
    the_screen.attr = attr;
}

void set_foreground(int colour) {
    // Bits 4-6 of the colour are dropped so that they cannot disturb the background: attribute
    // 0x9E with colour 4 becomes 0x14, the blue background kept and the blink gone.
    the_screen.attr = static_cast<uint8_t>((the_screen.attr & 0x70) | (colour & 0x8F));
}

void set_background(int colour) {
    // Only three bits fit the background, so colour 9 acts as 1: attribute 0x87 becomes 0x97 with
    // either.
    the_screen.attr = static_cast<uint8_t>((the_screen.attr & 0x8F) | ((colour & 0x07) << 4));
}

void clear_window() {
    for (int y = 1; y <= window_height(); ++y) blank_row(y);
    the_screen.x = the_screen.y = 1;
}

void clear_to_eol() {
    for (int x = the_screen.x; x <= window_width(); ++x)
        cell_at(x, the_screen.y) = {' ', the_screen.attr};
}

void delete_line() {
    // Rows above the cursor stay and the cursor does not move; on the last row nothing is copied
    // and that row is just blanked.
    for (int y = the_screen.y; y < window_height(); ++y)
        for (int x = 1; x <= window_width(); ++x) cell_at(x, y) = cell_at(x, y + 1);
    blank_row(window_height());
}

void put_glyph(uint8_t c) {
    cell_at(the_screen.x, the_screen.y) = {c, the_screen.attr};
    // The wrap comes at once, not with the next character, so a glyph written in the window's
    // bottom right cell scrolls the window.
    if (the_screen.x < window_width()) {
        ++the_screen.x;
    } else {
        the_screen.x = 1;
        line_feed();
    }
}

void write_char(uint8_t c) {
    switch (c) {
        case 0x07:
            ++the_screen.bells;
            platform::frontend().ring_bell();
            break;
        case 0x08:
            if (the_screen.x > 1) --the_screen.x;
            break;
        case 0x0A:
            line_feed();
            break;
        case 0x0D:
            the_screen.x = 1;
            break;
        default:
            put_glyph(c);
    }
}

void write_text(const char* text) {
    for (; *text; ++text) write_char(static_cast<uint8_t>(*text));
}

void printf(const char* format, ...) {
    // Formatted text beyond 511 bytes is cut off.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    write_text(text);
}

namespace {

bool is_char(const platform::KeyEvent& key, uint8_t c) {
    return key.mouse == platform::MouseClick::kNone && key.dos_length == 1 && key.dos[0] == c;
}

bool is_letter(const platform::KeyEvent& key) {
    // Setting bit 5 folds capitals onto small letters (0x41 becomes 0x61); no byte other than a
    // letter lands in a-z this way.
    uint8_t c = key.dos[0] | 0x20;
    return key.mouse == platform::MouseClick::kNone && key.dos_length == 1 && c >= 'a' && c <= 'z';
}

// The next key; Esc and a letter soon after it as one Alt+letter where the reader asks for that.
platform::KeyEvent next_key(const AltReading& reading) {
    platform::KeyEvent key = platform::frontend().next_key();
    // Esc, Esc, a: the first Esc is dropped, the second waits anew, and the result is Alt+A. When
    // the time runs out, the loop ends and the Esc itself is returned.
    while (reading.esc_then_letter && is_char(key, 0x1B)) {
        platform::KeyEvent after;
        if (!platform::frontend().next_key_within(kEscLetterMs, &after)) break;
        if (is_letter(after)) return platform::key_for_alt_letter(after.dos[0]);
        key = after;  // Esc meant nothing; the key is taken alone, or waits again if it is Esc
    }
    return key;
}

bool meta_is_command(const platform::KeyEvent& key, const AltReading& reading) {
    if (!key.meta_scan) return false;
    // A command reader takes no text, so it can accept any Meta character, and it records what the
    // terminal does for the text readers that come later.
    if (reading.every_meta) {
        alt_as_meta = true;
        return true;
    }
    if (!alt_as_meta) return false;
    // A Meta character not listed stays text, so that accented letters can still be typed.
    for (int i = 0; i < reading.meta_count; ++i)
        if (reading.meta_scans[i] == key.meta_scan) return true;
    return false;
}

}  // namespace

int read_char(const AltReading& reading) {
    // The second half of an extended key goes out before another key is asked for; otherwise the
    // reader would take the next key for the scan code.
    if (pending_scan >= 0) {
        int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    for (;;) {
        // A stop stays: no key comes after it.
        platform::KeyEvent key = last_read.stop ? last_read : next_key(reading);
        last_read = key;
        if (key.stop) {
            pending_scan = kStopScan;
            return 0;
        }
        // With clicks turned off, a click falls through to the dos_length test below and is
        // skipped there, since a click carries no DOS bytes.
        if (key.mouse != platform::MouseClick::kNone && mouse_clicks_taken) {
            last_click_x = key.mouse_x;
            last_click_y = key.mouse_y;
            pending_scan =
                key.mouse == platform::MouseClick::kClick ? kClickScan : kDoubleClickScan;
            return 0;
        }
        if (meta_is_command(key, reading)) {
            pending_scan = key.meta_scan;
            return 0;
        }
        if (key.dos_length == 0) continue;  // a key the console does not see, like Shift alone
        // Two bytes mean an extended key: for F1 this call returns 0 and the next returns 59.
        if (key.dos_length == 2) pending_scan = key.dos[1];
        return key.dos[0];
    }
}

bool take_stop() {
    // True only between the two halves of a stop. Once the scan code has been read or taken, this
    // gives false until another read has returned the stop's 0.
    if (!last_read.stop || pending_scan != kStopScan) return false;
    pending_scan = -1;
    return true;
}

int read_command_char() {
    AltReading reading;
    reading.esc_then_letter = true;
    reading.every_meta = true;
    return read_char(reading);
}

void expect_alt_as_meta() {
    alt_as_meta = true;
}

const platform::KeyEvent& last_key() {
    return last_read;
}

void take_mouse_clicks(bool on) {
    mouse_clicks_taken = on;
}
int click_x() {
    return last_click_x;
}
int click_y() {
    return last_click_y;
}

void set_cursor_shape(int start, int end) {
    the_screen.cursor_shape = {start, end};
}

int cursor_screen_x() {
    // Both values are 1-based, so one is taken off: a window starting at column 11 with the cursor
    // at x = 1 gives 11.
    return the_screen.window.left + the_screen.x - 1;
}
int cursor_screen_y() {
    return the_screen.window.top + the_screen.y - 1;
}

}  // namespace con
