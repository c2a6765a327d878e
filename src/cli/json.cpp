// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json.h"

#include <cstdio>

#include "cli/text_escape.h"

namespace cli {

// Builds JSON text by appending. json_string runs its input through valid_utf8 first and then
// copies it byte by byte between quotes, escaping on the way; json_string_array joins such strings
// with commas, and an empty list gives [].
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : valid_utf8(text)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is
                // signed, count as below 0x20 and be escaped instead of copied.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string json_string_array(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + json_string(texts[i]);
    return out + "]";
}

}  // namespace cli
