// SPDX-License-Identifier: GPL-3.0-or-later
// The readable text form of a key map in the file commands: Alt+L reads it, Alt+S writes it for a
// name that ends in ".txt". The form itself is files/keymap_text.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/model/keymap.h"
#include "platform/os/file_replace.h"

// A text form larger than this is no key map.
constexpr size_t TEXT_FORM_MAX_SIZE = 1 << 20;
constexpr int TEXT_FORM_REASON_SIZE = 160;

// Turns a text key map into `parsed` and the key map image that the load takes (DISK_BUFF_SIZE
// bytes in buff), which holds all of it but the captions; the screen's key map stays as it is. On a
// mistake, false and `reason` (TEXT_FORM_REASON_SIZE characters) naming its line and column and
// what was expected there.
bool text_form_to_image(const std::string& text, uint8_t* buff, char* reason, KEYMAP_SET* parsed);
// Writes `map`, its captions and its option bytes as text.
FileWriteResult write_text_form(const char* name, const KEYMAP_SET& map);

bool is_text_form_name(const char* name);
// What a key map file is by its first byte (EOF for an empty file): an image begins with
// MARK_CONFIG, a text form with a byte-order mark, a printable character or a blank; any other
// file is neither.
enum MAP_FILE_FORM { MAP_FILE_IMAGE, MAP_FILE_TEXT, MAP_FILE_NEITHER };
MAP_FILE_FORM map_file_form(int first);
