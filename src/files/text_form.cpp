// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/text_form.h"

#include <cstdio>
#include <cstring>

#include "files/image.h"
#include "files/keymap_text.h"
#include "files/snapshot.h"

bool text_form_to_image(const std::string& text, uint8_t* buff, char* reason, KEYMAP_SET* parsed) {
    KeyMapSnapshot snapshot;
    std::string error;
    TextError where{};
    if (!parse_keymap_text(text, "", &snapshot, &error, &where)) {
        snprintf(reason, TEXT_FORM_REASON_SIZE, "line %d, column %d: expected %s", where.line,
                 where.column, where.expected.c_str());
        return false;
    }
    empty_keymap_set(parsed);
    apply_snapshot(snapshot, parsed);
    if (sort_disk_buff(buff, DISK_BUFF_SIZE, *parsed) < 0) {
        snprintf(reason, TEXT_FORM_REASON_SIZE, "the key map is too large for a key map image");
        return false;
    }
    return true;
}

FileWriteResult write_text_form(const char* name, const KEYMAP_SET& map) {
    std::string text = format_keymap_text(take_snapshot(map));
    return write_file_replacing(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool is_text_form_name(const char* name) {
    size_t length = strlen(name);
    // The case counts: "map.TXT" is not a text form name, while ".txt" alone is one.
    return length >= 4 && strcmp(name + length - 4, ".txt") == 0;
}

MAP_FILE_FORM map_file_form(int first) {
    if (first == MARK_CONFIG) return MAP_FILE_IMAGE;
    bool like_text = first == 0xEF || first == '\t' || first == '\n' || first == '\r' ||
                     (first >= 0x20 && first < 0x7F);
    return like_text ? MAP_FILE_TEXT : MAP_FILE_NEITHER;
}
