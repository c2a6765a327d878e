// SPDX-License-Identifier: GPL-3.0-or-later
// A key press in both of its forms: the bytes the DOS console reads, and the set-1 scan codes a PC
// keyboard controller delivers for it (modifier makes first, then the key's make, then the breaks).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// A mouse button pressed over a screen cell; the console hands it only to a reader that asks.
enum class MouseClick : uint8_t { kNone, kClick, kDoubleClick };

struct KeyEvent {
    uint8_t dos[2];
    int dos_length;  // 0 for a key the console does not see (Shift alone, Print Screen, Pause)
    uint8_t set1[24];
    int set1_length;
    MouseClick mouse;      // kNone for a key; a click has no DOS bytes and no scan codes
    int mouse_x, mouse_y;  // the cell clicked, 1-based screen coordinates
    // A character that a terminal may also have sent for a letter pressed with Meta (bit 7 set,
    // read as UTF-8): the scan code of that Alt+letter, 0 otherwise. A reader that takes text
    // keeps the character; one that takes none (the navigator) may read the Alt+letter. The
    // scan codes are the Alt+letter's, as the character has no key of its own.
    uint8_t meta_scan;
    // No key: the program was asked to end (platform/os/stop.h) or the terminal has gone, and no
    // key will come. Every wait for a key after it ends so too.
    bool stop = false;
};

// The keys that are not characters, and the keypad, as a PC keyboard has them.
enum class PcKey : uint8_t {
    kUp,
    kDown,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kPgUp,
    kPgDn,
    kIns,
    kDel,
    kTab,
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
    kKp0,
    kKp1,
    kKp2,
    kKp3,
    kKp4,
    kKp5,
    kKp6,
    kKp7,
    kKp8,
    kKp9,
    kKpDot,
    kKpPlus,
    kKpMinus,
    kKpStar,
    kKpSlash,
    kKpEnter,
    kNumLock,  // no DOS bytes: the console never sees it
};
// Modifier bits, as terminals number them (their modifier parameter minus 1).
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;

// A PC key held with modifiers. The console reads what the PC's BIOS gives (Alt before Ctrl
// before Shift: Ctrl+Left 0 0x73, Shift+Tab 0 0x0F; the keypad as with Num Lock on, its digits as
// characters); the scan codes are the modifiers' makes, the key's make and break, the modifiers'
// breaks.
KeyEvent key_for_pc_key(PcKey key, int modifiers);
// A mouse click at a screen cell.
KeyEvent key_for_click(MouseClick click, int x, int y);

// A character (a code page 437 byte) as the console reads it; ASCII gets its US-layout scan codes.
KeyEvent key_for_char(uint8_t c);
// An extended key, read by the console as 0 and `scan` (arrows, F-keys, Alt+letter, ...).
KeyEvent key_for_extended(uint8_t scan);
// Alt with an ASCII letter (either case), read as 0 and the letter key's make code.
KeyEvent key_for_alt_letter(uint8_t letter);
// Readable names for scripts: "a", "A", "Enter", "Esc", "Up", "F1", "Alt+N", "Ctrl+A", "Shift",
// "PrtSc", "Pause", "KP*", "KP1", "Ctrl+Left", "Shift+Tab", "Alt+F4", "0x81" (a character by its
// code), "Click:20,5", "DoubleClick:20,5" ... False for an unknown name.
bool key_from_name(std::string_view name, KeyEvent* key);

}  // namespace platform
