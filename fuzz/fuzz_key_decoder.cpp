// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from a terminal, in any pieces: the decoder takes at least one byte a step and never
// more than it has, asks for more only while more may come, and every key it makes is one a PC
// keyboard has (DOS bytes and scan codes within their bounds, a click on a screen cell).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "keymap_checks.h"
#include "platform/terminal/terminal_keys.h"

namespace {

using platform::KeyDecoder;

void check_key(const platform::KeyEvent& key) {
    fuzz::require(key.dos_length >= 0 && key.dos_length <= 2);
    fuzz::require(key.set1_length >= 0 && key.set1_length <= 24);
    if (key.mouse != platform::MouseClick::kNone)
        fuzz::require(key.dos_length == 0 && key.set1_length == 0);
}

// Rows a description might add: up to four sequences taken from the front of the input, each
// a length byte and its bytes.
std::vector<platform::TerminalSequence> rows_from(std::span<const uint8_t>* input) {
    std::vector<platform::TerminalSequence> rows;
    while (rows.size() < 4 && !input->empty()) {
        size_t length = (*input)[0] % 8;
        if (length == 0 || input->size() < length + 1) break;
        std::string bytes(input->begin() + 1, input->begin() + 1 + static_cast<long>(length));
        rows.push_back({bytes, static_cast<platform::PcKey>(length), static_cast<int>(length % 8)});
        *input = input->subspan(length + 1);
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    bool utf8 = data[0] & 1;
    // The bytes arrive in pieces of this many; a piece's end is an Esc time-out when bit 1 says so.
    size_t piece = 1 + (data[0] >> 2);
    bool timeouts = data[0] & 2;
    std::span<const uint8_t> input(data + 1, size - 1);
    KeyDecoder decoder(utf8, rows_from(&input));
    std::vector<uint8_t> waiting;
    for (size_t at = 0; at < input.size() || !waiting.empty();) {
        size_t take = std::min(piece, input.size() - at);
        waiting.insert(waiting.end(), input.begin() + static_cast<long>(at),
                       input.begin() + static_cast<long>(at + take));
        at += take;
        bool more_may_come = at < input.size() && !timeouts;
        while (!waiting.empty()) {
            KeyDecoder::Decoded d = decoder.decode(waiting, more_may_come);
            if (d.result == KeyDecoder::Result::kNeedMore) {
                fuzz::require(more_may_come && d.used == 0);
                break;
            }
            fuzz::require(d.used >= 1 && static_cast<size_t>(d.used) <= waiting.size());
            if (d.result == KeyDecoder::Result::kKey) check_key(d.key);
            waiting.erase(waiting.begin(), waiting.begin() + d.used);
        }
    }
    return 0;
}
