// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/keymap_sets.h"

#include "files/image.h"

namespace pipeline {

// The other two functions here start from this map, so whatever a snapshot or an image leaves
// unset keeps its empty state.
std::unique_ptr<KEYMAP_SET> new_keymap_set() {
    auto map = std::make_unique<KEYMAP_SET>();
    empty_keymap_set(map.get());
    return map;
}

std::unique_ptr<KEYMAP_SET> keymap_set_of(const KeyMapSnapshot& snapshot) {
    std::unique_ptr<KEYMAP_SET> map = new_keymap_set();
    apply_snapshot(snapshot, map.get());
    return map;
}

KeyMapSnapshot snapshot_from_image(const uint8_t* image, int size, int scan_limit,
                                   bool readout_conversion) {
    // This map is only a work area: it is freed on return, and the caller gets the snapshot by
    // value.
    std::unique_ptr<KEYMAP_SET> map = new_keymap_set();
    parse_disk_buff(image, size, scan_limit, readout_conversion, *map);
    return take_snapshot(*map);
}

}  // namespace pipeline
