// SPDX-License-Identifier: GPL-3.0-or-later
// The two tables that turn a key press into a content byte of the scan-code editor: set-1 make
// codes to set-2 make codes, and characters to the set-1 make code of the key that types them.
// Both are read off the PC's own facts: the controller's translation and the US layout.
#pragma once

#include <array>
#include <cstdint>

using SCAN_TABLE = std::array<uint8_t, 128>;

extern const SCAN_TABLE KeyScanCode;
extern const SCAN_TABLE AscScan;

// The set-1 make code of the US-layout key behind character ch, 0x00 to 0x7F.
uint8_t asc_scan(unsigned char ch);
