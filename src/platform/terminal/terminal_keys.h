// SPDX-License-Identifier: GPL-3.0-or-later
// Turns what the terminal sends into the keys of a PC keyboard. The input is read as the
// terminal's grammar: CSI (ESC [ parameters intermediates final), SS3 (ESC O x), the Linux
// console's ESC [ [ x, UTF-8 and bracketed paste; what the sequences mean comes from tables of
// rows. Esc before a letter or before any whole key sequence is that key with Alt. A sequence is
// always taken whole; one that makes no PC key is dropped, so none of its bytes ever reads as
// typed text.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/terminal/key_event.h"

namespace platform {

// A key sequence and the PC key, with modifiers, that it stands for.
struct TerminalSequence {
    std::string bytes;
    PcKey key;
    int modifiers;
};

// The key strings of a terminal's description by their terminfo names ("kcuu1", "kf1",
// "kLFT5"), as the terminal front end reads them; a string the description lacks is left out.
using KeyStrings = std::map<std::string, std::string>;

// The names of the key strings that terminal_sequences reads.
std::vector<std::string> key_string_names();

// The sequences of the terminal in use, as the decoder is to look them up: first the rows its
// family needs beyond its description (the Linux console's, those of a terminal whose F1 to F4
// are not SS3 P to S), then the keys its description names that begin with Esc.
std::vector<TerminalSequence> terminal_sequences(const KeyStrings& strings);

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
    // pressed with Meta (Alt). `sequences` are looked up before the terminal grammar and the rows
    // every common terminal shares; an answer to the secondary device attributes query (CSI > c)
    // from a terminal known by it adds the rows that terminal needs in front of them.
    explicit KeyDecoder(bool utf8, std::vector<TerminalSequence> sequences = {});

    // Decodes the key press at the front of `bytes` (not empty). With `more_may_come` false (the
    // Esc timeout has passed without another byte) it never asks for more: a lone Esc is the Esc
    // key, an unfinished sequence is dropped.
    Decoded decode(std::span<const uint8_t> bytes, bool more_may_come);

    // What one step of decoding finds, a PC key still apart from its modifiers.
    struct Found;

  private:
    // One key; `after_esc`: an Esc came before it, which makes a PC key one with Alt.
    Found decode_key(std::span<const uint8_t> bytes, bool more_may_come, bool after_esc);
    Found decode_escape(std::span<const uint8_t> bytes, bool more_may_come, bool after_esc);
    Found decode_frame(std::span<const uint8_t> bytes, bool more_may_come);
    Found decode_character(std::span<const uint8_t> bytes, bool more_may_come);
    Decoded decode_pasted(std::span<const uint8_t> bytes, bool more_may_come);
    // Takes in the rows of a terminal that has said what it is.
    void learn_terminal(int type, int version, int rom);

    bool utf8_;
    std::vector<TerminalSequence> sequences_;
    bool terminal_known_ = false;  // it has answered CSI > c
    bool in_paste_ = false;
    bool skipping_ = false;  // within a sequence too long to be a key, until its final byte
};

}  // namespace platform
