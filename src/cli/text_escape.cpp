/*
 * Makes arbitrary bytes fit to stand in UTF-8 and XML text. valid_utf8 walks the input and asks
 * character_length at each position whether to copy a character or replace a byte. xml_escaped
 * runs on that result, so it can examine single bytes without meeting a broken sequence.
 */
#include "cli/text_escape.h"

#include <cstdint>

namespace cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed character that starts at `at`, 0 when there is none.
size_t character_length(std::string_view bytes, size_t at) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
    // negative numbers.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    // Continuation bytes, 0xC0, 0xC1 and everything above 0xF4 cannot begin a character and get
    // length 0.
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // Has to come before the reads below, which would otherwise run past the end of a sequence cut
    // short.
    if (length == 0 || at + length > bytes.size()) return 0;
    // The second byte's range rules out overlong forms, surrogates and what lies past U+10FFFF.
    uint8_t low = 0x80, high = 0xBF;
    // For example, E0 80 80 fails because 0x80 is below 0xA0, and ED A0 80, the surrogate U+D800,
    // because 0xA0 is above 0x9F.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        size_t length = character_length(bytes, at);
        if (length == 0) {
            out += kReplacement;
            // Only one byte is skipped, so a good character right after a bad lead survives: E2 41
            // becomes U+FFFD and "A".
            ++at;
        } else {
            out += bytes.substr(at, length);
            at += length;
        }
    }
    return out;
}

std::string xml_escaped(std::string_view text) {
    std::string valid = valid_utf8(text);
    std::string out;
    out.reserve(valid.size());
    for (size_t at = 0; at < valid.size(); ++at) {
        char c = valid[at];
        // In valid UTF-8 the byte 0xEF occurs only as the lead of three bytes, so the comparisons
        // below cannot match in the middle of a character.
        auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += kReplacement;
        } else if (byte == 0xEF && valid.compare(at + 1, 2, "\xBF\xBE") == 0) {
            out += kReplacement;  // U+FFFE
            // The loop's own increment steps over the third byte.
            at += 2;
        } else if (byte == 0xEF && valid.compare(at + 1, 2, "\xBF\xBF") == 0) {
            out += kReplacement;  // U+FFFF
            at += 2;
        } else {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                default:
                    out += c;
            }
        }
    }
    return out;
}

}  // namespace cli
