// SPDX-License-Identifier: GPL-3.0-or-later
// The PC text-mode colours: a colour byte holds the foreground in bits 0-3, the background in
// bits 4-6 and blink in bit 7.
#pragma once

#include <cstdint>

// The sixteen colours of the palette; a background takes only the first eight.
enum PC_COLOUR : uint8_t {
    BLACK,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHT_GREY,
    DARK_GREY,
    LIGHT_BLUE,
    LIGHT_GREEN,
    LIGHT_CYAN,
    LIGHT_RED,
    LIGHT_MAGENTA,
    YELLOW,
    WHITE,
};

constexpr uint8_t BLINK = 0x80;

constexpr uint8_t colour_byte(PC_COLOUR foreground, PC_COLOUR background) {
    return static_cast<uint8_t>(background << 4 | foreground);
}

// The colour bytes the screen is drawn in.
constexpr uint8_t YELLOW_ON_BLACK = colour_byte(YELLOW, BLACK);                         // 0x0E
constexpr uint8_t LIGHT_CYAN_ON_BLUE = colour_byte(LIGHT_CYAN, BLUE);                   // 0x1B
constexpr uint8_t YELLOW_ON_BLUE = colour_byte(YELLOW, BLUE);                           // 0x1E
constexpr uint8_t WHITE_ON_BLUE = colour_byte(WHITE, BLUE);                             // 0x1F
constexpr uint8_t WHITE_ON_GREEN = colour_byte(WHITE, GREEN);                           // 0x2F
constexpr uint8_t DARK_GREY_ON_CYAN = colour_byte(DARK_GREY, CYAN);                     // 0x38
constexpr uint8_t LIGHT_BLUE_ON_CYAN = colour_byte(LIGHT_BLUE, CYAN);                   // 0x39
constexpr uint8_t WHITE_ON_CYAN = colour_byte(WHITE, CYAN);                             // 0x3F
constexpr uint8_t BLINKING_BLUE_ON_CYAN = BLINK | colour_byte(BLUE, CYAN);              // 0xB1
constexpr uint8_t BLINKING_BLUE_ON_LIGHT_GREY = BLINK | colour_byte(BLUE, LIGHT_GREY);  // 0xF1
constexpr uint8_t BLINKING_RED_ON_BLUE = BLINK | colour_byte(RED, BLUE);                // 0x94
constexpr uint8_t BLINKING_WHITE_ON_BLUE = BLINK | WHITE_ON_BLUE;                       // 0x9F
