// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pc/scan_translation.h"

#include "platform/pc/scan_codes.h"

namespace platform {

// Looks the delivered byte up backwards: a sent byte that `expected` accepts wins, then the lowest
// one the table maps to it, then the byte itself.
uint8_t untranslated(uint8_t delivered, bool (*expected)(uint8_t sent)) {
    int found = -1;
    for (int sent = 0; sent < 256; ++sent) {
        if (kControllerTable[sent] != delivered) continue;
        if (expected(static_cast<uint8_t>(sent))) return static_cast<uint8_t>(sent);
        if (found < 0) found = sent;
    }
    return found < 0 ? delivered : static_cast<uint8_t>(found);
}

std::optional<uint8_t> Set1Translator::take(uint8_t byte) {
    if (byte == kSet2BreakPrefix) {
        break_pending_ = true;
        return std::nullopt;
    }
    bool is_break = break_pending_;
    break_pending_ = false;
    // In 0xE0 0xF0 0x75 the prefix passes here unchanged, and 0x75 becomes 0x48, then 0xC8 with
    // the break bit.
    if (byte >= 0x80 && byte != kSet2F7) return byte;
    uint8_t code = set2_to_set1(byte);
    return is_break ? static_cast<uint8_t>(code | kBreakBit) : code;
}

}  // namespace platform
