// SPDX-License-Identifier: GPL-3.0-or-later
// A key map file's bytes through the load's checks and the parse.
#include <cstdint>
#include <cstdio>

#include "core/model/keymap.h"
#include "files/image.h"
#include "files/load.h"
#include "keymap_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_keymap();
    // fmemopen wants room for at least one byte; an empty file reads as end of file at once.
    static uint8_t empty = 0;
    FILE* file =
        size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(&empty, 1, "rb");
    fuzz::require(file != nullptr);
    if (size == 0) fgetc(file);
    static uint8_t buff[DISK_BUFF_SIZE];
    int result = read_disk_image(file, buff);
    fclose(file);
    fuzz::require(result == DISK_READ_OK || result == DISK_NOT_AN_IMAGE);
    if (result != DISK_READ_OK) return 0;
    fuzz::require(buff[0] == MARK_CONFIG);
    // The parse stops at the end marker or at the first step boundary past 8000.
    int end_offset = load_disk_image(buff);
    fuzz::require(end_offset >= 1 && end_offset < DISK_BUFF_SIZE);
    fuzz::check_keymap(gKeymapSet);
    fuzz::check_round_trip();
    return 0;
}
