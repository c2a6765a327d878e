// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/name_prompt.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/name_completion.h"
#include "platform/os/safe_path.h"
#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/windows.h"

namespace {

constexpr uint8_t BACKSPACE = 0x08;
constexpr uint8_t TAB = 0x09;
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

// The prompt on the status line, for the line to come back after a list of choices, and whether
// the help box names the folder.
const char* shown_prompt = "";
bool folder_shown = false;

constexpr int STATUS_WIDTH = 79;

bool acceptable(unsigned char c) {
    return c >= 0x20 && c <= 0x7F;
}

bool can_be_typed(const char* offered) {
    int length = 0;
    for (; offered[length]; ++length)
        if (!acceptable(static_cast<unsigned char>(offered[length]))) return false;
    return length <= NAME_MAX_CHARS;
}

// The choices on the status line, in place of the prompt and the name.
void show_choices(const char* choices) {
    con::goto_xy(1, con::where_y());
    con::clear_to_eol();
    con::write_text(choices);
}

constexpr char FOLDER_LABEL[] = " Folder: ";

// The note holds the label, the folder and a blank.
void show_folder() {
    char folder[NAME_BUFF_SIZE];
    char note[HELP_NOTE_LEN + 1];
    if (!getcwd(folder, sizeof folder)) {
        snprintf(note, sizeof note, "%s(%s) ", FOLDER_LABEL, strerror(errno));
    } else {
        char shown[HELP_NOTE_LEN - (sizeof FOLDER_LABEL - 1)];
        printable_tail(folder, shown, sizeof shown);
        snprintf(note, sizeof note, "%s%s ", FOLDER_LABEL, shown);
    }
    show_help_box_note(note, status_bar_handler);
    folder_shown = true;
}

void hide_folder() {
    if (!folder_shown) return;
    show_help_box_note(nullptr, status_bar_handler);
    folder_shown = false;
}

}  // namespace

char map_file_name[NAME_BUFF_SIZE];

void remember_map_file_name(const char* name) {
    snprintf(map_file_name, sizeof map_file_name, "%s", name);
}

bool path_of_name(const char* name, char* path) {
    if (name[0] == '/') {
        snprintf(path, NAME_BUFF_SIZE, "%s", name);
        return true;
    }
    char folder[NAME_BUFF_SIZE];
    if (!getcwd(folder, sizeof folder)) return false;
    int length =
        snprintf(path, NAME_BUFF_SIZE, "%s%s%s", folder, strcmp(folder, "/") ? "/" : "", name);
    return length > 0 && length < NAME_BUFF_SIZE;
}

char get_name(char* name, const char* offered) {
    const con::Rect& window = con::screen().window;
    NAME_FIELD field = {con::where_x(), window.right - window.left + 1 - con::where_x()};
    if (field.width < 1) field.width = 1;
    int length = 0;
    // Only a name that could have been typed is offered, whole: part of one would be another file.
    if (can_be_typed(offered))
        for (; offered[length]; ++length) name[length] = offered[length];
    name[length] = 0;
    if (length > 0) show_name(field, name, length);
    bool choices_shown = false;
    for (;;) {
        // An extended key arrives as 0 and then its scan code; each byte is taken on its own.
        int c = con::read_char();
        if (c == 0 && con::take_stop()) c = ESC;  // the program is asked to end
        if (choices_shown) {
            show_choices(shown_prompt);
            show_name(field, name, length);
            choices_shown = false;
        }
        if (c == TAB) {
            char choices[STATUS_WIDTH + 1];
            switch (complete_name(name, &length, NAME_MAX_CHARS, choices, sizeof choices)) {
                case COMPLETION::EXTENDED:
                    break;
                case COMPLETION::CHOICES:
                    show_choices(choices);
                    choices_shown = true;
                    continue;
                case COMPLETION::NONE:
                    beep();
                    continue;
            }
        } else if (c == BACKSPACE) {
            if (length == 0) continue;
            name[--length] = 0;
        } else if (c == ENTER || c == ESC) {
            hide_folder();
            shown_prompt = "";
            return static_cast<char>(c);
        } else if (acceptable(static_cast<unsigned char>(c)) && length < NAME_MAX_CHARS) {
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
    shown_prompt = prompt;
    show_folder();
}

void file_failure_reason(int error, char* reason) {
    snprintf(reason, REASON_SIZE, "(%s)", platform::error_text(error).c_str());
}
