// A key press in both of its forms: the bytes the DOS console reads, and the set-1 scan codes a PC
// keyboard controller delivers for it (modifier makes first, then the key's make, then the breaks).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct KeyEvent {
    uint8_t dos[2];
    int dos_length;  // 0 for a key the console does not see (Shift alone, Print Screen, Pause)
    uint8_t set1[16];
    int set1_length;
};

// A character (a code page 437 byte) as the console reads it; ASCII gets its US-layout scan codes.
KeyEvent key_for_char(uint8_t c);
// An extended key, read by the console as 0 and `scan` (arrows, F-keys, Alt+letter, ...).
KeyEvent key_for_extended(uint8_t scan);
// Readable names for scripts: "a", "A", "Enter", "Esc", "Up", "F1", "Alt+N", "Ctrl+A", "Shift",
// "PrtSc", "Pause", "KP*", "0x81" (a character by its code) ... False for an unknown name.
bool key_from_name(std::string_view name, KeyEvent* key);

}  // namespace platform
