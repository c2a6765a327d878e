// Turns what the terminal sends into the keys of a PC keyboard: characters become their code page
// 437 bytes, function and cursor keys and Alt+letter become extended keys.
#pragma once

#include <span>

#include "platform/key_event.h"

namespace platform {

struct DecodedKey {
    int used;     // codes taken from the front of the input
    bool is_key;  // false: those codes make no key the console knows, and are dropped
    KeyEvent key;
};

// Decodes the key press at the front of `codes`, which holds what curses' wgetch gave (bytes and
// KEY_ codes), in order: the first code and whatever else had arrived with it. `utf8` says that
// the terminal sends characters in UTF-8; otherwise a byte with bit 7 set is a key pressed with
// Meta (Alt). `codes` must not be empty.
DecodedKey decode_key(std::span<const int> codes, bool utf8);

}  // namespace platform
