// SPDX-License-Identifier: GPL-3.0-or-later
// Key codes of get_key, and the two beeps.
#pragma once

#include <cstdint>

// An ordinary character arrives as its code times 256; an extended key as its scan code.
constexpr uint16_t KEY_ALT_W = 17;
constexpr uint16_t KEY_ALT_E = 18;
constexpr uint16_t KEY_ALT_R = 19;
constexpr uint16_t KEY_ALT_U = 22;
constexpr uint16_t KEY_ALT_O = 24;
constexpr uint16_t KEY_ALT_P = 25;
constexpr uint16_t KEY_ALT_A = 30;
constexpr uint16_t KEY_ALT_S = 31;
constexpr uint16_t KEY_ALT_D = 32;
constexpr uint16_t KEY_ALT_G = 34;
constexpr uint16_t KEY_ALT_L = 38;
constexpr uint16_t KEY_ALT_X = 45;
constexpr uint16_t KEY_ALT_C = 46;
constexpr uint16_t KEY_ALT_V = 47;
constexpr uint16_t KEY_ALT_N = 49;
constexpr uint16_t KEY_ALT_M = 50;
constexpr uint16_t KEY_F1 = 59;
constexpr uint16_t KEY_F10 = 68;
constexpr uint16_t KEY_HOME = 71;
constexpr uint16_t KEY_UP = 72;
constexpr uint16_t KEY_LEFT = 75;
constexpr uint16_t KEY_RIGHT = 77;
constexpr uint16_t KEY_END = 79;
constexpr uint16_t KEY_DOWN = 80;
constexpr uint16_t KEY_INS = 82;
constexpr uint16_t KEY_DEL = 83;
// Mouse clicks, read as extended codes where the reader asks for them (con::take_mouse_clicks).
constexpr uint16_t KEY_CLICK = 0xF0;
constexpr uint16_t KEY_DOUBLE_CLICK = 0xF1;
// No key: the program is asked to end (a signal, or the terminal has gone). Every get_key from
// then on returns it, and every reader ends on it, so that the navigator returns to main.
constexpr uint16_t KEY_STOP = 0xF2;
constexpr uint16_t KEY_BACKSPACE = 0x0800;
constexpr uint16_t KEY_TAB = 0x0900;
constexpr uint16_t KEY_ENTER = 0x0D00;
constexpr uint16_t KEY_CTRL_Y = 0x1900;
constexpr uint16_t KEY_CTRL_Z = 0x1A00;
constexpr uint16_t KEY_ESC = 0x1B00;
constexpr uint16_t KEY_SPACE = 0x2000;

// The code of a typed character.
constexpr uint16_t char_key(char c) {
    return static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
}

uint16_t get_key();
// get_key for a reader with Alt commands of its own (an editor), on a terminal without an Alt key
// that it sends: once the terminal has shown that it sends Alt as Meta, a Meta character whose
// letter is one of `alt_keys` reads as that key; with `esc_then_letter` (where Esc means nothing
// to the reader) Esc and a letter within a second read as Alt with that letter.
struct ALT_COMMANDS {
    const uint16_t* alt_keys;
    int count;
    bool esc_then_letter;
};
uint16_t get_key(const ALT_COMMANDS& commands);
// get_key for a reader that takes no text and for which Esc means nothing (the navigator): a
// character that may be a letter pressed with Meta reads as Alt with that letter, and so do Esc
// and a letter within a second.
uint16_t get_command_key();
void beep();
void beep_ok();
