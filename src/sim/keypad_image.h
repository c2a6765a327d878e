// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated keypad sends on a read-out: its key map as a key map image, built from its
// memory, in the transfer encoding of the keypad link.
//
// The commands, answers and memory layout are the shared ones (platform/pc/keypad_protocol.h), but
// the image's markers and the transfer encoding are written here a second time on purpose: this
// is the keypad's own reading of them, made apart from the program's image parser and read-out,
// so that a fault in those shows against it instead of hiding on both sides of the wire.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/keypad_memory.h"

namespace sim {

// 0xFC with the option bytes at addresses 2 and 3; for each key number k its table entry at
// 256 + 2k decoded into 0xFA k 0xFB kind content; then 0xFD.
std::vector<uint8_t> keypad_image(const Memory& memory);

// Markers (0xFA to 0xFD) travel as one byte; every other byte as two, its high half + 2, then
// its low half + 2.
std::vector<uint8_t> transfer_encode(const std::vector<uint8_t>& image);

}  // namespace sim
