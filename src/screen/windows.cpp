// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/windows.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/model/keymap.h"
#include "platform/terminal/console.h"
#include "screen/colours.h"

uint16_t title_win_handler;
uint16_t main_win_handler;
uint16_t status_bar_handler;
uint16_t enter_box_handler;
uint16_t main_counter_handler;

const char* const IDLE_STATUS_TEXT = "Press 'ALT+X' to quit | Press Enter key to edit";

namespace {

struct WindowDef {
    con::Rect rect;
    uint8_t attr;
};

// Indexed by window id.
constexpr WindowDef kWindows[] = {
    {},
    {{1, 1, 80, 1}, YELLOW_ON_BLACK},      // TITLE_WIN_ID
    {{1, 2, 80, 24}, LIGHT_CYAN_ON_BLUE},  // MAIN_WIN_ID
    {{1, 25, 80, 25}, WHITE_ON_GREEN},     // STATUS_BAR_ID
    {{10, 14, 70, 14}, WHITE_ON_CYAN},     // ENTER_BOX_ID: the edit line
    {{1, 2, 80, 2}, WHITE_ON_GREEN},       // MAIN_COUNTER_ID: the memory counter line
};
constexpr int WINDOW_COUNT = sizeof kWindows / sizeof kWindows[0];
static_assert(WINDOW_COUNT == MAIN_COUNTER_ID + 1);

bool is_window_id(int window_id) {
    return window_id > 0 && window_id < WINDOW_COUNT;
}

// A one-row line blanked in white on green, the colour set as background and foreground.
void blank_line(int line_id) {
    choose_window(line_id);
    con::set_background(GREEN);
    con::set_foreground(WHITE);
    con::clear_to_eol();
}

void blank_rows(int first, int last) {
    for (int row = first; row <= last; ++row) {
        con::goto_xy(1, row);
        con::clear_to_eol();
    }
}

// Writes a text on a one-row line in white on green and comes back to cur_win_handler.
void write_line(int line_id, const char* prefix, const char* msgtext, int cur_win_handler) {
    SAVED_CURSOR saved = save_cursor(cur_win_handler);
    blank_line(line_id);
    con::write_text(prefix);
    con::write_text(msgtext);
    put_cursor_back(saved);
}

}  // namespace

void choose_window(int window_id) {
    if (!is_window_id(window_id)) return;
    const con::Rect& r = kWindows[window_id].rect;
    con::set_window(r.left, r.top, r.right, r.bottom);
}

void set_active_window(int window_id) {
    if (!is_window_id(window_id)) return;
    choose_window(window_id);
    con::set_attr(kWindows[window_id].attr);
}

SAVED_CURSOR save_cursor(int back_window_id) {
    return {back_window_id, con::where_x(), con::where_y()};
}

void put_cursor_back(const SAVED_CURSOR& saved) {
    set_active_window(saved.window_id);
    con::goto_xy(saved.x, saved.y);
}

uint16_t create_title_window() {
    set_active_window(TITLE_WIN_ID);
    con::clear_to_eol();
    con::goto_xy(23, 1);
    con::write_text("                VRN-718");
    return TITLE_WIN_ID;
}

uint16_t create_main_window() {
    set_active_window(MAIN_WIN_ID);
    blank_rows(2, 23);
    return MAIN_WIN_ID;
}

uint16_t create_status_bar() {
    blank_line(STATUS_BAR_ID);
    return STATUS_BAR_ID;
}

uint16_t create_main_counter_bar() {
    blank_line(MAIN_COUNTER_ID);
    con::write_text("Keyboard memory left : ");
    return MAIN_COUNTER_ID;
}

uint16_t create_enter_window() {
    set_active_window(ENTER_BOX_ID);
    con::clear_to_eol();
    return ENTER_BOX_ID;
}

void set_status_bar(const char* msgtext, int cur_win_handler) {
    write_line(STATUS_BAR_ID, "", msgtext, cur_win_handler);
}

void set_status_bar1(const char* msgtext, int cur_win_handler) {
    write_line(STATUS_BAR_ID, "", msgtext, cur_win_handler);
    con::read_char();
}

uint8_t set_status_bar2(const char* msgtext, int cur_win_handler) {
    write_line(STATUS_BAR_ID, "", msgtext, cur_win_handler);
    return static_cast<uint8_t>(con::read_char());
}

namespace {

// The texts given to the status line never wrap.
constexpr int STATUS_TEXT_MAX = 79;
const char* const PRESS_ANY_KEY = " | Press any key to continue";

}  // namespace

// A line breaks at the last blank that leaves it short enough, a word longer than a line is cut.
void set_status_bar_lines(const char* reason, int cur_win_handler, bool between_words) {
    const int room = STATUS_TEXT_MAX - static_cast<int>(strlen(PRESS_ANY_KEY));
    bool first = true;
    while (*reason) {
        int length = static_cast<int>(strlen(reason));
        if (length > room) {
            length = room;
            while (between_words && length > 0 && reason[length] != ' ') --length;
            if (length == 0) length = room;
        }
        char line[STATUS_TEXT_MAX + 1];
        snprintf(line, sizeof line, "%.*s%s", length, reason, PRESS_ANY_KEY);
        if (first) line[0] = static_cast<char>(toupper(static_cast<unsigned char>(line[0])));
        set_status_bar1(line, cur_win_handler);
        first = false;
        reason += length;
        while (between_words && *reason == ' ') ++reason;
    }
}

void set_status_bar_reason(const char* msgtext, const char* reason, int cur_win_handler) {
    if (!reason || !*reason) {
        set_status_bar1(msgtext, cur_win_handler);
        return;
    }
    // The outcome's words, and its bar and what follows it.
    const char* bar = strstr(msgtext, " | ");
    int words = bar ? static_cast<int>(bar - msgtext) : static_cast<int>(strlen(msgtext));
    while (words > 0 && msgtext[words - 1] == ' ') --words;
    const char* tail = bar ? bar : "";
    const int room = STATUS_TEXT_MAX - words - 1 - static_cast<int>(strlen(tail));
    // All of the reason after the outcome; else its head up to the first colon (where the fault
    // lies: a line and column, a device) and the rest after the next key; else all of it after.
    const char* colon = strstr(reason, ": ");
    int head = static_cast<int>(strlen(reason));
    if (head > room) head = colon ? static_cast<int>(colon - reason) : room + 1;
    if (head > room) {
        set_status_bar1(msgtext, cur_win_handler);
        set_status_bar_lines(reason, cur_win_handler);
        return;
    }
    char line[STATUS_TEXT_MAX + 1];
    snprintf(line, sizeof line, "%.*s %.*s%s", words, msgtext, head, reason, tail);
    set_status_bar1(line, cur_win_handler);
    if (reason[head]) set_status_bar_lines(reason + head + 2, cur_win_handler);
}

bool ask_yes_no(const char* question, int cur_win_handler) {
    for (;;) {
        uint8_t c = set_status_bar2(question, cur_win_handler);
        if (c == 0 && con::take_stop()) return false;  // the program is asked to end
        if (c == 'Y' || c == 'y') return true;
        if (c == 'N' || c == 'n') return false;
    }
}

void set_main_counter_bar(const char* msgtext, int cur_win_handler) {
    write_line(MAIN_COUNTER_ID, "Keyboard memory left : ", msgtext, cur_win_handler);
}

void set_main_counter(int counter, int cur_win_handler) {
    char text[80];
    if (counter >= 0)
        snprintf(text, sizeof text, "%d", counter);
    else
        snprintf(text, sizeof text, "%d  (%d byte%s over: remove some before writing)", counter,
                 -counter, counter == -1 ? "" : "s");
    set_main_counter_bar(text, cur_win_handler);
}
