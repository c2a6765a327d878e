// SPDX-License-Identifier: GPL-3.0-or-later
// The key map image: the one byte stream in which a whole key map travels, in key map files and
// in the keypad's read-out. A sequence of records, each opened by a marker byte.
#pragma once

#include <cstdint>

#include "core/model/keymap.h"
#include "platform/pc/keypad_protocol.h"

// Every byte from 0xFA to 0xFD is a marker; operands and content bytes lie below 0xFA.
constexpr uint8_t MARK_KEY = 0xFA;     // a key number follows; its cell becomes the current one
constexpr uint8_t MARK_DATA = 0xFB;    // the current cell's kind follows, then its content
constexpr uint8_t MARK_CONFIG = 0xFC;  // sysctrl and mcrctrl follow
constexpr uint8_t MARK_END = 0xFD;

// The configuration record and 128 key record heads: an image of 128 keys has its end marker at
// IMAGE_FIXED_LEN plus the total content length.
constexpr int IMAGE_FIXED_LEN = 3 + 4 * 128;
// What the read-out, the save and the load hold an image in.
constexpr int DISK_BUFF_SIZE = 9000;

// The scan limits of the two users of parse_disk_buff.
constexpr int READOUT_SCAN_LIMIT = 9000;
constexpr int FILE_SCAN_LIMIT = 8000;

// Writes the image of the key map and its option bytes into buff from offset 0, end marker
// included. Returns its length, or -1 when it would not fit in `size` bytes; nothing is ever
// written past buff[size - 1].
int sort_disk_buff(uint8_t* buff, int size, const KEYMAP_SET& map);

// A content byte as the keypad gives it back, after the byte before it: the keypad holds
// KEYPAD_PRTSC after 0xE0 where the key map holds PRTSC_CODE, and reads it out so.
constexpr uint8_t byte_as_read_back(uint8_t before, uint8_t byte) {
    return before == EXT_PREFIX && byte == KEYPAD_PRTSC ? PRTSC_CODE : byte;
}

// Reads an image into the key map `map`: the option bytes and the kind and content of every cell
// it names. Stops at the end marker, at the first step boundary at or past scan_limit, or at the
// end of the buffer (`size` bytes); returns the offset where it stopped. With readout_conversion a
// content byte is taken as the keypad gives it back (byte_as_read_back).
int parse_disk_buff(const uint8_t* buff, int size, int scan_limit, bool readout_conversion,
                    KEYMAP_SET& map);

// The content bytes of an image of 128 keys whose end marker stands at end_offset: what the
// read-out counts while the image comes in.
constexpr int image_content_length(int end_offset) {
    return end_offset - IMAGE_FIXED_LEN;
}
