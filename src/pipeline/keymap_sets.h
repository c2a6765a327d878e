// SPDX-License-Identifier: GPL-3.0-or-later
// Key maps of a command's own, apart from the screen's: the KEYMAP_SET that the link programs or
// measures and that an image is parsed into, made from a snapshot and back.
#pragma once

#include <cstdint>
#include <memory>

#include "files/snapshot.h"

namespace pipeline {

// A key map of the command's own, apart from the screen's: empty, as a new program's.
std::unique_ptr<KEYMAP_SET> new_keymap_set();
// A key map of the command's own that holds `snapshot`.
std::unique_ptr<KEYMAP_SET> keymap_set_of(const KeyMapSnapshot& snapshot);
// The map an image describes, parsed into an empty key map of its own.
KeyMapSnapshot snapshot_from_image(const uint8_t* image, int size, int scan_limit,
                                   bool readout_conversion);

}  // namespace pipeline
