#include "files/name_prompt.h"

#include <cstdint>

#include "platform/console.h"
#include "screen/colours.h"
#include "screen/windows.h"

namespace {

constexpr uint8_t BACKSPACE = 0x08;
constexpr uint8_t ENTER = 0x0D;
constexpr uint8_t ESC = 0x1B;

}  // namespace

char get_name(char* name) {
    int length = 0;
    name[0] = 0;
    for (;;) {
        // An extended key arrives as 0 and then its scan code; each byte is taken on its own.
        int c = con::read_char();
        if (c == BACKSPACE) {
            if (length > 0) {
                name[--length] = 0;
                con::write_char(BACKSPACE);
                con::write_char(' ');
                con::write_char(BACKSPACE);
            }
        } else if (c == ENTER || c == ESC) {
            return static_cast<char>(c);
        } else if (c >= 0x20 && c <= 0x7F && length < NAME_MAX_CHARS) {
            name[length++] = static_cast<char>(c);
            name[length] = 0;
            con::write_char(static_cast<uint8_t>(c));
        }
    }
}

void show_name_prompt(const char* prompt) {
    set_active_window(status_bar_handler);
    con::set_background(GREEN);
    con::set_foreground(WHITE);
    con::clear_window();
    con::write_text(prompt);
}
