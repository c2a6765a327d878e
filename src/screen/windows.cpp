#include "screen/windows.h"

#include <cstdio>

#include "core/keymap.h"
#include "platform/console.h"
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
    snprintf(max_memory, sizeof max_memory, "%d", KEYPAD_CONTENT_MEMORY);
    max_memory_value = KEYPAD_CONTENT_MEMORY;
    left_memory_value = KEYPAD_CONTENT_MEMORY;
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

bool ask_yes_no(const char* question, int cur_win_handler) {
    for (;;) {
        uint8_t c = set_status_bar2(question, cur_win_handler);
        if (c == 'Y' || c == 'y') return true;
        if (c == 'N' || c == 'n') return false;
    }
}

void set_main_counter_bar(const char* msgtext, int cur_win_handler) {
    write_line(MAIN_COUNTER_ID, "Keyboard memory left : ", msgtext, cur_win_handler);
}
