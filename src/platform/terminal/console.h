// SPDX-License-Identifier: GPL-3.0-or-later
// The PC text screen and its DOS console semantics: an 80x25 array of cells, one current window,
// a cursor, one current colour and a cursor shape. The console only holds state; a front end shows
// it and tests read its cells directly.
#pragma once

#include <cstdint>

#include "platform/terminal/key_event.h"

namespace con {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Cell {
    uint8_t ch;    // code page 437 glyph
    uint8_t attr;  // bits 0-3 foreground, 4-6 background, 7 blink
    bool operator==(const Cell&) const = default;
};

// A screen rectangle in 1-based screen coordinates, inclusive.
struct Rect {
    int left, top, right, bottom;
};

// Scan lines of the text cursor: 0-7 is a block, 6-7 the usual underline.
struct CursorShape {
    int start, end;
    bool is_block() const { return start <= 2; }
};

struct Screen {
    Cell cells[kRows][kColumns];
    Rect window;
    int x, y;  // cursor, 1-based within the window
    uint8_t attr;
    CursorShape cursor_shape;
    unsigned bells;  // 0x07 written to the console
};

Screen& screen();
// Back to the state of a freshly started PC: blank grey-on-black screen, whole-screen window.
void reset();

void set_window(int left, int top, int right, int bottom);
void goto_xy(int x, int y);
int where_x();
int where_y();

void set_attr(uint8_t attr);
void set_foreground(int colour);  // keeps the background, clears blink (unless colour has bit 7)
void set_background(int colour);  // keeps foreground and blink

void clear_window();
void clear_to_eol();
void delete_line();

// Writes one byte as the DOS console does: 0x07 rings, 0x08 steps back, 0x0A goes down a row,
// 0x0D to column 1; every other byte is stored as its glyph.
void write_char(uint8_t c);
void write_text(const char* text);
[[gnu::format(printf, 1, 2)]] void printf(const char* format, ...);
// Stores a byte as its glyph at the cursor, control codes included, and moves on.
void put_glyph(uint8_t c);

// What a reader makes of what a terminal without an Alt key of its own sends for Alt with a
// letter.
struct AltReading {
    // Esc means nothing to the reader: Esc and then a letter within kEscLetterMs is Alt with that
    // letter (a VT220 has no Alt key), Esc and any other key that key alone.
    bool esc_then_letter = false;
    // A character that the terminal may have sent for a letter pressed with Meta (bit 7 set, in
    // UTF-8) is that Alt+letter: always for a reader that takes no text, otherwise only for the
    // Alt+letter scan codes listed, once the terminal has shown that it sends Alt as Meta.
    bool every_meta = false;
    const uint16_t* meta_scans = nullptr;
    int meta_count = 0;
};
constexpr int kEscLetterMs = 1000;

// One byte from the keyboard without echo; an extended key gives 0, then its scan code. Once the
// front end has said that no key will come (the program is asked to end), every read gives 0 and
// then kStopScan, so that each reader, however deep, ends and hands the stop up.
constexpr int kStopScan = 0xF2;
int read_char(const AltReading& reading = {});
// For a reader of single bytes, after a read that gave 0: true when it was the stop's, whose
// scan code is then taken too (the stop stays for the next read).
bool take_stop();
// As read_char for a reader that takes no text and for which Esc means nothing (the key map).
int read_command_char();
// The terminal sends Alt as Meta (a multiplexer keeps it from being asked otherwise); a command
// read from a Meta character says so too.
void expect_alt_as_meta();
// The key that the last read came from, with its scan codes.
const platform::KeyEvent& last_key();

// Mouse clicks, for a reader that asks: while on, a click reads as an extended key, 0 and one of
// these, and its cell is kept; while off (from the start) clicks are passed over.
constexpr int kClickScan = 0xF0;
constexpr int kDoubleClickScan = 0xF1;
void take_mouse_clicks(bool on);
// The screen cell of the last click read, 1-based.
int click_x();
int click_y();

void set_cursor_shape(int start, int end);

// The screen position of the cursor, 1-based.
int cursor_screen_x();
int cursor_screen_y();

}  // namespace con
