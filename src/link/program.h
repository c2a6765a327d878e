// Writing the key map and the option bytes into the keypad: the programming sequence.
#pragma once

#include "core/keymap.h"
#include "platform/keypad_protocol.h"

// The content address counter `ads` after a key's turn: a key of kind above 1 takes its content
// and the 0 behind it.
int next_content_address(int ads, const KEYMAP& key);
// The value of `ads` after key number 127: one past the last byte the contents would take.
int content_end_address();
// False when the contents would run past address 4095 (only a long content on the spare cell,
// written once for each of its key numbers, can do that).
bool keymap_fits_keypad();

// Sends the whole programming sequence: the opening, the table entry and content of every key
// number, and the closing pair, which goes out in every case. Stops at the first answer other
// than 0xFA. `progress`, if given, gets `tmpcounter` after each content byte the keypad took.
// Returns the last answer before the closing pair (0xFA when the whole sequence went through).
// The caller checks keymap_fits_keypad() first.
int send_keymap(void (*progress)(unsigned tmpcounter));
// The number of bytes send_keymap sends for the key map as it stands when the keypad takes every
// one: the same sequence, counted instead of sent.
int programming_length();
