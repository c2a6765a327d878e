// The readable text form of a key map (as `vrn718 show` prints it) in the file commands: Alt+L
// reads it, Alt+S writes it for a name that ends in ".txt".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/file_replace.h"

// A text form larger than this is no key map.
constexpr size_t TEXT_FORM_MAX_SIZE = 1 << 20;

bool is_text_form_name(const char* name);

// Turns a text key map into the key map image that the load takes (DISK_BUFF_SIZE bytes in
// buff); the key map itself is left as it is. On a mistake, false and `status` (80 characters)
// the status text naming its line and column.
bool text_form_to_image(const std::string& text, uint8_t* buff, char* status);

// Writes the key map and the option bytes as text.
FileWriteResult write_text_form(const char* name);
