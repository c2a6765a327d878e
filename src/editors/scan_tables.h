// The two tables that turn a key press into a content byte of the scan-code editor: set-1 make
// codes to set-2 make codes, and characters to the set-1 make code of the key that types them.
#pragma once

#include <cstdint>

extern const uint8_t KeyScanCode[128];
extern const uint8_t AscScan[128];

// The set-1 make code of the US-layout key behind character ch, 0x00 to 0x7F.
uint8_t asc_scan(unsigned char ch);
