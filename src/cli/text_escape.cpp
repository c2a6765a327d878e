// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/text_escape.h"

#include <cstdint>

#include "platform/os/printable_name.h"

namespace cli {
namespace {

// Makes any bytes fit for UTF-8 text and for XML. valid_utf8 copies whole characters and puts this
// replacement for what is malformed; xml_escaped runs it first and then goes through the result
// byte by byte, which works because no byte of a multibyte character equals an ASCII one.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        size_t length = platform::utf8_character_length(bytes, at);
        if (length == 0) {
            out += kReplacement;
            // Skips one byte only, so a good character right behind is kept: 0xC3 followed by "A"
            // gives U+FFFD and "A".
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
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters.
        auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += kReplacement;
        } else if (byte == 0xEF && (valid.compare(at + 1, 2, "\xBF\xBE") == 0 ||
                                    valid.compare(at + 1, 2, "\xBF\xBF") == 0)) {
            out += kReplacement;  // U+FFFE, U+FFFF
            // Passes the two continuation bytes; the loop's own step passes 0xEF.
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
