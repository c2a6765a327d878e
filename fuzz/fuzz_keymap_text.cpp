// SPDX-License-Identifier: GPL-3.0-or-later
// Any text through the text form's parser. What it takes must come back the same through its own
// text and through a key map file: text to map to text is stable, and the file holds no marker
// byte outside its markers.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "files/image.h"
#include "files/keymap_text.h"
#include "keymap_checks.h"
#include "pipeline/keymap_sets.h"

namespace {

bool same_map(const KeyMapSnapshot& a, const KeyMapSnapshot& b) {
    if (a.sysctrl != b.sysctrl || a.mcrctrl != b.mcrctrl) return false;
    for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell) {
        const CellContent &x = a.cells[cell], &y = b.cells[cell];
        if (x.attr != y.attr || x.length != y.length ||
            memcmp(x.bytes, y.bytes, static_cast<size_t>(x.length)) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    static KeyMapSnapshot map, again, from_image;
    std::string error;
    bool parsed = parse_keymap_text(text, "f", &map, &error);
    // The parse and the list of mistakes agree.
    fuzz::require(parsed == keymap_text_mistakes(text, "f").empty());
    if (!parsed) {
        fuzz::require(error.rfind("f:", 0) == 0);
        return 0;
    }
    std::string formatted = format_keymap_text(map);
    fuzz::require(parse_keymap_text(formatted, "f", &again, &error));
    fuzz::require(same_map(map, again));
    fuzz::require(format_keymap_text(again) == formatted);

    static KEYMAP_SET keys;
    empty_keymap_set(&keys);
    apply_snapshot(map, &keys);
    static uint8_t image[DISK_BUFF_SIZE];
    int length = sort_disk_buff(image, DISK_BUFF_SIZE, keys);
    if (length < 0) return 0;  // only a long content on the spare cell is too large
    // A marker byte inside a record would end it early or start another.
    fuzz::check_keymap(keys);
    from_image = pipeline::snapshot_from_image(image, length, FILE_SCAN_LIMIT, false);
    fuzz::require(same_map(map, from_image));
    return 0;
}
