// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/image.h"

#include "core/model/keymap.h"
#include "platform/pc/keypad_protocol.h"

namespace {

// Packs a whole key map into one stream of marker-led records and reads it back. sort_disk_buff
// writes the option bytes, then each numbered key, then the end marker. parse_disk_buff walks such
// a stream, with key records choosing the current cell and data records filling it. Content
// carries no length: the next marker ends it, so operands and content have to stay below 0xFA.
bool is_marker(uint8_t byte) {
    return byte >= MARK_KEY;
}

// Where the image ends for the parser: the end of the buffer reads as an end marker.
uint8_t byte_at(const uint8_t* buff, int size, int j) {
    return j < size ? buff[j] : MARK_END;
}

}  // namespace

int sort_disk_buff(uint8_t* buff, int size, const KEYMAP_SET& map) {
    int i = 0;
    // Counts on past the end of the buffer without storing, so i becomes the length the image
    // needs and one test at the end finds an overflow.
    auto put = [&](uint8_t byte) {
        if (i < size) buff[i] = byte;
        ++i;
    };
    put(MARK_CONFIG);
    put(map.sysctrl);
    put(map.mcrctrl);
    for (int k = 0; k < KEY_NUMBERS; ++k) {
        const KEYMAP& key = *key_of_number(k, map);
        put(MARK_KEY);
        put(static_cast<uint8_t>(k));
        put(MARK_DATA);
        put(key.attr);
        int length = content_length(key);
        for (int n = 0; n < length; ++n) put(key.keyvalue[n]);
    }
    put(MARK_END);
    return i <= size ? i : -1;
}

int parse_disk_buff(const uint8_t* buff, int size, int scan_limit, bool readout_conversion,
                    KEYMAP_SET& map) {
    int j = 0;
    // A data record that comes before any key record fills the first cell.
    KEYMAP* current = &map.key[0][0];
    auto at = [&](int offset) { return byte_at(buff, size, offset); };
    while (j < scan_limit && at(j) != MARK_END) {
        switch (at(j++)) {
            case MARK_CONFIG:
                if (!is_marker(at(j))) map.sysctrl = at(j++);
                if (!is_marker(at(j))) map.mcrctrl = at(j++);
                break;
            case MARK_KEY:
                // A key number outside the layout (128 to 249) names no cell: its data changes
                // nothing.
                if (!is_marker(at(j))) current = key_of_number(at(j++), map);
                break;
            case MARK_DATA: {
                if (is_marker(at(j))) break;
                if (current) current->attr = at(j);
                ++j;
                int n = 0;
                // Content past MAX_CONTENT is left unread here; the outer loop then steps over it
                // byte by byte until the next marker.
                for (; !is_marker(at(j)) && n < MAX_CONTENT; ++n, ++j) {
                    uint8_t byte = at(j);
                    if (!current) continue;
                    if (readout_conversion && n > 0)
                        byte = byte_as_read_back(current->keyvalue[n - 1], byte);
                    current->keyvalue[n] = byte;
                }
                if (current) current->keyvalue[n] = 0;
                break;
            }
            default:  // a stray byte, 0xFE or 0xFF
                break;
        }
    }
    return j;
}
