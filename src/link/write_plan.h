// SPDX-License-Identifier: GPL-3.0-or-later
// The keypad's memory as a full write leaves it, and the runs that turn one such memory into
// another: what `apply` sends when the keypad holds a map already.
#pragma once

#include <cstdint>

#include "core/model/keymap.h"
#include "link/program.h"
#include "platform/pc/keypad_protocol.h"

// Flags of an address in a KEYPAD_IMAGE.
constexpr uint8_t IMAGE_WRITTEN = 0x01;    // a full write stores a byte here
constexpr uint8_t IMAGE_FIELD_END = 0x02;  // the last byte of a field: a command may follow it
constexpr uint8_t IMAGE_COUNTED = 0x04;    // a content byte before its 0, which progress counts

// The memory that programming a map leaves at the addresses it writes: the header, the 128
// table entries and the contents. The rest (addresses 4 to 255, and behind the contents) keeps
// what the keypad held before.
struct KEYPAD_IMAGE {
    uint8_t bytes[KEYPAD_MEMORY_SIZE];
    uint8_t flags[KEYPAD_MEMORY_SIZE];
};

// Fills `image` from the same fields the programming sequence sends. False when the contents
// would run past the last address; the image then holds the fields that fit.
bool make_keypad_image(const KEYMAP_SET& map, KEYPAD_IMAGE* image);

// Each run ends where a field ends, so there are never more runs than fields.
constexpr int MAX_WRITE_RUNS = 1 + 2 * KEY_NUMBERS;

struct WRITE_PLAN {
    int count;
    WRITE_RUN runs[MAX_WRITE_RUNS];
};

// The runs that leave the keypad holding `wanted` when it holds `held` now: every address that
// `wanted` writes and `held` does not hold the same byte at, each run carried on to the end of
// its field (the keypad reads a command only there). Two runs become one when the unchanged bytes
// between them cost less than a new address, unless a byte where the keypad could take a command
// would then be 0xEB or 0xED. No runs when nothing differs.
void plan_write(const KEYPAD_IMAGE& held, const KEYPAD_IMAGE& wanted, WRITE_PLAN* plan);
// The runs of a full write: every address `wanted` writes, as though the keypad held nothing
// known, so in as few runs as the keypad's reading of a run allows.
void plan_full_write(const KEYPAD_IMAGE& wanted, WRITE_PLAN* plan);
