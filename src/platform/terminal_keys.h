// Turns what the terminal sends into the keys of a PC keyboard. The input is read as the
// terminal's grammar: CSI (ESC [ parameters intermediates final), SS3 (ESC O x), the Linux
// console's ESC [ [ x, Esc before a letter (Alt), UTF-8 and bracketed paste. A sequence is always
// taken whole; one that makes no PC key is dropped, so none of its bytes ever reads as typed text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/key_event.h"

namespace platform {

// A key sequence that the terminal's description names, and the key it stands for.
struct TerminalSequence {
    std::string bytes;
    KeyEvent key;
};

// The sequences named by the terminfo entry of the terminal in use (tigetstr of kcuu1, khome,
// kf1..., kLFT5, ...); only those that begin with Esc. Needs a terminal set up by curses.
std::vector<TerminalSequence> terminfo_sequences();
// Whether the terminal in use sends F2 as something other than SS3 Q (the Linux console).
bool terminfo_has_linux_keypad();

class KeyDecoder {
  public:
    enum class Result {
        kKey,       // `key` is the key press
        kDropped,   // the bytes make no PC key
        kNeedMore,  // a sequence has begun; more bytes are due
    };
    struct Decoded {
        Result result;
        int used;  // bytes taken from the front
        KeyEvent key;
    };

    // `utf8`: the terminal sends characters in UTF-8; otherwise a byte with bit 7 set is a key
    // pressed with Meta (Alt). `named` come first, then the sequences every common terminal sends.
    // `linux_keypad`: SS3 Q, R and S are the keypad's / * - (the Linux console, whose F2 to F4 are
    // other sequences) rather than F2 to F4.
    explicit KeyDecoder(bool utf8, std::vector<TerminalSequence> named = {},
                        bool linux_keypad = false)
        : utf8_(utf8), named_(std::move(named)), linux_keypad_(linux_keypad) {}

    // Decodes the key press at the front of `bytes` (not empty). With `more_may_come` false (the
    // Esc timeout has passed without another byte) it never asks for more: a lone Esc is the Esc
    // key, an unfinished sequence is dropped.
    Decoded decode(std::span<const uint8_t> bytes, bool more_may_come);

  private:
    // `alt`: kModAlt when an Esc came before this sequence.
    Decoded decode_escape(std::span<const uint8_t> bytes, bool more_may_come, int alt);
    Decoded decode_character(std::span<const uint8_t> bytes, bool more_may_come);
    Decoded decode_pasted(std::span<const uint8_t> bytes, bool more_may_come);

    bool utf8_;
    std::vector<TerminalSequence> named_;
    bool linux_keypad_;
    bool in_paste_ = false;
    bool skipping_ = false;  // within a sequence too long to be a key, until its final byte
};

}  // namespace platform
