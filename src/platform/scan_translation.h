// The PC keyboard controller's translation of scan code set 2, which a keyboard sends, into the
// set 1 that the PC's programs read. A port that the controller does not translate (i8042
// `direct`) hands over set 2 as it is.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The set-1 make code of a key's set-2 make code; 0 for a code that is no key of the PC/AT
// keyboard.
uint8_t set2_to_set1(uint8_t code);

// Translates a stream as the controller does: the break prefix 0xF0 is dropped and sets bit 7 of
// the code after it; the prefixes 0xE0 and 0xE1 and the keyboard's own bytes (0xFA, ...) pass.
class Set1Translator {
  public:
    // The byte the controller hands over for `byte`, or nothing for a break prefix.
    std::optional<uint8_t> take(uint8_t byte);
    void reset() { break_pending_ = false; }

  private:
    bool break_pending_ = false;
};

}  // namespace platform
