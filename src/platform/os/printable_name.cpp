// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/printable_name.h"

#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

void append_hex(std::string* out, uint8_t byte) {
    // sizeof counts the literal's terminating null, so the buffer holds exactly the four
    // characters of one escape and its null. Two digits are enough for any uint8_t: 0x1B becomes
    // \x1B.
    char escape[sizeof "\\xFF"];
    snprintf(escape, sizeof escape, "\\x%02X", byte);
    *out += escape;
}

// C0, DEL, or the UTF-8 form of a C1 character (0xC2 0x80 to 0xC2 0x9F).
bool is_control(std::string_view character) {
    // Where char is signed, 0xC2 would read as -62 and never equal 0xC2, hence the cast.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(character[i]); };
    if (character.size() == 1) return byte(0) < 0x20 || byte(0) == 0x7F;
    // printable_name asks only about well-formed characters, so the second byte is already at
    // least 0x80 and only the upper end needs a test: 0xC2 0x9B is a control, 0xC2 0xA9 is not.
    return character.size() == 2 && byte(0) == 0xC2 && byte(1) < 0xA0;
}

}  // namespace

// `at` must lie inside `bytes`: the lead byte is read before any length is checked.
size_t utf8_character_length(std::string_view bytes, size_t at) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || at + length > bytes.size()) return 0;
    // The second byte's range rules out overlong forms, surrogates and what lies past U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    // For example, 0xE0 0x80 is refused as overlong, 0xED 0xA0 as the start of a surrogate, and
    // 0xF4 0x90 as U+110000.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

std::string printable_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        size_t length = utf8_character_length(name, at);
        // A malformed sequence costs one byte, so the byte after it gets its own chance: 0xC3
        // followed by "(" comes out as \xC3 and a plain "(".
        std::string_view character = name.substr(at, length == 0 ? 1 : length);
        at += character.size();
        if (length == 0 || is_control(character)) {
            char c = character[0];
            if (c == '\n')
                out += "\\n";
            else if (c == '\t')
                out += "\\t";
            else if (c == '\r')
                out += "\\r";
            else
                for (char part : character) append_hex(&out, static_cast<uint8_t>(part));
        } else if (character == "\\") {
            // Doubled, so that a name holding a backslash and an "n" cannot be taken for one
            // holding a newline.
            out += "\\\\";
        } else {
            out += character;
        }
    }
    return out;
}

}  // namespace platform
