// The readable text form of a key map in the file commands: Alt+L reads it, Alt+S writes it for a
// name that ends in ".txt". Its parser and writer belong to the commands without the screen, a
// layer above; the program hands them in at start, and without them a file that is not a key map
// image is refused and ".txt" is written as an image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/file_replace.h"

// A text form larger than this is no key map.
constexpr size_t TEXT_FORM_MAX_SIZE = 1 << 20;

struct TEXT_FORM {
    // Turns a text key map into the key map image that the load takes (DISK_BUFF_SIZE bytes in
    // buff), leaving the key map as it is. On a mistake, false and `status` (80 characters) the
    // status text naming its line and column.
    bool (*to_image)(const std::string& text, uint8_t* buff, char* status);
    // Writes the key map and the option bytes as text.
    FileWriteResult (*write)(const char* name);
};

void set_text_form(const TEXT_FORM* text_form);
// The one handed in, or null.
const TEXT_FORM* text_form();

bool is_text_form_name(const char* name);
// What a text key map may begin with (its first byte, EOF for an empty file): a byte-order mark,
// a printable character or a blank.
bool begins_like_text(int first);
