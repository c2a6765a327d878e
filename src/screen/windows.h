// SPDX-License-Identifier: GPL-3.0-or-later
// The five screen windows and their ids; the status, prompt and counter lines.
#pragma once

#include <cstdint>

// The window ids, as the creating operations return them; the program keeps them in the
// *_handler globals below.
constexpr uint16_t TITLE_WIN_ID = 1;
constexpr uint16_t MAIN_WIN_ID = 2;
constexpr uint16_t STATUS_BAR_ID = 3;
constexpr uint16_t ENTER_BOX_ID = 4;
constexpr uint16_t MAIN_COUNTER_ID = 5;

extern uint16_t title_win_handler;
extern uint16_t main_win_handler;
extern uint16_t status_bar_handler;
extern uint16_t enter_box_handler;
extern uint16_t main_counter_handler;

uint16_t create_title_window();
uint16_t create_main_window();
uint16_t create_status_bar();
uint16_t create_main_counter_bar();
uint16_t create_enter_window();
void set_active_window(int window_id);
// The same without touching the colour.
void choose_window(int window_id);

// Where the cursor stood in the window current when it was saved, and the window to put it back
// in: what a line or panel drawn elsewhere keeps so that the user's cursor stays put.
struct SAVED_CURSOR {
    int window_id;
    int x, y;
};
// Saves the cursor of the current window, to be put back in window `back_window_id`.
SAVED_CURSOR save_cursor(int back_window_id);
// Makes the saved window current with its colour and puts the cursor back, counted in it.
void put_cursor_back(const SAVED_CURSOR& saved);

// Each writes its text on its line and returns to window cur_win_handler, cursor where it was.
void set_status_bar(const char* msgtext, int cur_win_handler);
// ... and waits for one character.
void set_status_bar1(const char* msgtext, int cur_win_handler);
// ... and waits for one character and returns it.
uint8_t set_status_bar2(const char* msgtext, int cur_win_handler);
// An outcome that waits for a key, as set_status_bar1, and why. The reason stands after the
// outcome's own words ("Program error! REASON | Press any key to continue") where the line has
// room. Otherwise its head up to the first ": " stands there if it fits ("Load data error!!!
// line 2, column 12 | ..."), and the rest on the line after the next key press; failing that the
// outcome comes as it is and the whole reason after it. The lines after are broken between words,
// as many as it takes, each waiting for its key. No reason (null or empty) is the outcome alone.
void set_status_bar_reason(const char* msgtext, const char* reason, int cur_win_handler);
// A text on lines of its own, each ending in " | Press any key to continue" and waiting for its
// key, broken between words as set_status_bar_reason breaks a reason, or anywhere (a path).
void set_status_bar_lines(const char* text, int cur_win_handler, bool between_words = true);
// Room for a reason: a path and its error, or a line of a key map file and what it expected.
constexpr int REASON_SIZE = 160;
// Asks `question` with set_status_bar2 until the answer is Y, y, N or n; true for yes.
bool ask_yes_no(const char* question, int cur_win_handler);
// "Keyboard memory left : " and msgtext on the counter line.
void set_main_counter_bar(const char* msgtext, int cur_win_handler);
// The counter in decimal on the counter line; below 0, also how many bytes are over, since the
// keypad is not written until they are gone.
void set_main_counter(int counter, int cur_win_handler);

// The navigator's text on the status line, which every command puts back when it ends.
extern const char* const IDLE_STATUS_TEXT;
