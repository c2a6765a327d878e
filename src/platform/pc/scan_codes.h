// SPDX-License-Identifier: GPL-3.0-or-later
// The PC/AT keyboard's scan codes as the PC's programs read them (set 1): the prefixes, the break
// bit, and the US layout, which key types each character.
#pragma once

#include <cstdint>

namespace platform {

// 0xE0 comes before the code of an extended key (the arrows, RCtrl, the GUI keys, ...), 0xE1
// before the sequence of Pause; set 2 has the same prefixes.
constexpr uint8_t kExtendedPrefix = 0xE0;
constexpr uint8_t kPausePrefix = 0xE1;
// A key's release: its make code with bit 7 set in set 1, its make code after 0xF0 in set 2.
constexpr uint8_t kBreakBit = 0x80;
constexpr uint8_t kSet2BreakPrefix = 0xF0;

// The key behind a character on the US layout: its set-1 make code, and whether Shift is held.
struct LayoutKey {
    uint8_t make;
    bool shifted;
};

namespace us_layout_table {

// The keys of the digits and punctuation: make code, the character alone, with Shift.
struct PunctuationKey {
    uint8_t make;
    char plain, shifted;
};
inline constexpr PunctuationKey kPunctuation[] = {
    {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'},  {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'},  {0x0D, '=', '+'}, {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x27, ';', ':'},
    {0x28, '\'', '"'}, {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x33, ',', '<'}, {0x34, '.', '>'},
    {0x35, '/', '?'},  {0x39, ' ', ' '},
};
inline constexpr char kLetters[] = "qwertyuiopasdfghjklzxcvbnm";
inline constexpr uint8_t kLetterMakes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                           0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                           0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};

}  // namespace us_layout_table

// The key that types a printable ASCII character (0x20 to 0x7E); make code 0 for any other.
constexpr LayoutKey us_layout(uint8_t c) {
    using namespace us_layout_table;
    for (int i = 0; i < 26; ++i) {
        if (c == static_cast<uint8_t>(kLetters[i])) return {kLetterMakes[i], false};
        if (c == kLetters[i] - 'a' + 'A') return {kLetterMakes[i], true};
    }
    for (const PunctuationKey& key : kPunctuation) {
        if (c == static_cast<uint8_t>(key.plain)) return {key.make, false};
        if (c == static_cast<uint8_t>(key.shifted)) return {key.make, true};
    }
    return {0, false};
}

// The key that gives a control character (0x00 to 0x1F) when pressed with Ctrl: Ctrl+@ to Ctrl+_.
constexpr uint8_t ctrl_layout(uint8_t c) {
    return us_layout(static_cast<uint8_t>(c | 0x40)).make;
}

}  // namespace platform
