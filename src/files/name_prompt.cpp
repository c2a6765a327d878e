#include "files/name_prompt.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/safe_path.h"
#include "screen/colours.h"
#include "screen/windows.h"

namespace {

constexpr uint8_t BACKSPACE = 0x08;
constexpr uint8_t ENTER = 0x0D;
constexpr uint8_t ESC = 0x1B;

// Where the name stands: from column `left` of the window, `width` characters, and the column
// after them for the cursor.
struct NAME_FIELD {
    int left;
    int width;
};

// The last `width` characters of the name (all of it when it is shorter), the rest of the field
// blanked, the cursor behind the name.
void show_name(const NAME_FIELD& field, const char* name, int length) {
    int head = length > field.width ? length - field.width : 0;
    con::goto_xy(field.left, con::where_y());
    for (int i = head; i < length; ++i) con::write_char(static_cast<uint8_t>(name[i]));
    con::clear_to_eol();
    con::goto_xy(field.left + length - head, con::where_y());
}

}  // namespace

char get_name(char* name) {
    const con::Rect& window = con::screen().window;
    NAME_FIELD field = {con::where_x(), window.right - window.left + 1 - con::where_x()};
    if (field.width < 1) field.width = 1;
    int length = 0;
    name[0] = 0;
    for (;;) {
        // An extended key arrives as 0 and then its scan code; each byte is taken on its own.
        int c = con::read_char();
        if (c == BACKSPACE) {
            if (length == 0) continue;
            name[--length] = 0;
        } else if (c == ENTER || c == ESC) {
            return static_cast<char>(c);
        } else if (c >= 0x20 && c <= 0x7F && length < NAME_MAX_CHARS) {
            name[length++] = static_cast<char>(c);
            name[length] = 0;
        } else {
            continue;
        }
        show_name(field, name, length);
    }
}

void show_name_prompt(const char* prompt) {
    set_active_window(status_bar_handler);
    con::set_background(GREEN);
    con::set_foreground(WHITE);
    con::clear_window();
    con::write_text(prompt);
}

void file_failure_reason(int error, char* reason) {
    snprintf(reason, REASON_SIZE, "(%s)", platform::error_text(error).c_str());
}
