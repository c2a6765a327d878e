// SPDX-License-Identifier: GPL-3.0-or-later
// Alt+L: a key map image from a file into the key map.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Results of get_disk_buff.
constexpr int DISK_READ_OK = 0;
constexpr int DISK_NAME_ESCAPED = 1;
constexpr int DISK_CANNOT_OPEN = 2;
constexpr int DISK_NOT_AN_IMAGE = 3;
constexpr int DISK_TEXT_FORM = 4;  // the file holds the text form, not an image

// The checks of a key map file: it must begin with MARK_CONFIG and hold MARK_END within its first
// DISK_BUFF_SIZE bytes. Copies the image, through its end marker, into buff (DISK_BUFF_SIZE
// bytes); nothing behind the end marker is read. DISK_READ_OK or DISK_NOT_AN_IMAGE.
int read_disk_image(FILE* file, uint8_t* buff);

// Opens a file for reading, its path walked safely (platform/os/safe_path.h), without waiting on
// it; anything but a regular file (a folder, a FIFO, a device) is refused. Null when it cannot be
// opened, errno telling why.
FILE* open_regular_file(const char* name);

// Asks for the name, which `name` (NAME_BUFF_SIZE bytes) gets, and reads the file into buff
// (DISK_BUFF_SIZE bytes). With `text`, a file whose first byte is not MARK_CONFIG is read into it
// whole as the text form (DISK_TEXT_FORM). For DISK_CANNOT_OPEN, `open_errno` gets why.
int get_disk_buff(char* name, uint8_t* buff, std::string* text, int* open_errno);
// The same for a file named already: DISK_READ_OK, DISK_TEXT_FORM (with `text`), DISK_CANNOT_OPEN
// or DISK_NOT_AN_IMAGE. Once its map is taken in, Alt+S offers its name (map_file_name).
int read_key_map_file(const char* name, uint8_t* buff, std::string* text, int* open_errno);

// Takes a checked image into the screen's key map; returns the offset where the parse stopped.
int load_disk_image(const uint8_t* buff);

// The command; always 0.
int load_from_file();
// Loads the file the program was started with, as Alt+L does once the name is given; a map taken
// in is shown without waiting for a key, a failure as Alt+L tells it.
void load_start_file(const char* name);
