// SPDX-License-Identifier: GPL-3.0-or-later
// The three-letter label of every scan-code byte.
#pragma once

#include <cstdint>

struct ScanLabelTable {
    char labels[256][5];  // three characters and a NUL, five reserved per entry
    const char* operator[](uint8_t byte) const { return labels[byte]; }
};

extern const ScanLabelTable HostScan_Asc;
