// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a JSON string and as SVG text: what comes out is always valid, checked here by
// decoding it again, and says the same as what went in, but for U+FFFD in place of each byte that
// is not part of a well-formed UTF-8 character (and, in XML, of each character XML does not take).
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/json.h"
#include "cli/text_escape.h"
#include "keymap_checks.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at `at` by its bits, not by a table of byte ranges; -1 when the
// bytes there are not one well-formed character.
long decode(std::string_view text, size_t* at) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(*at);
    size_t length = lead < 0x80         ? 1
                    : (lead >> 5) == 6  ? 2
                    : (lead >> 4) == 14 ? 3
                    : (lead >> 3) == 30 ? 4
                                        : 0;
    if (length == 0 || *at + length > text.size()) return -1;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(*at + i) >> 6) != 2) return -1;
        code = code << 6 | (byte(*at + i) & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    *at += length;
    return code;
}

// The characters of `text`, each bad byte as U+FFFD.
std::u32string characters(std::string_view text) {
    std::u32string out;
    for (size_t at = 0; at < text.size();) {
        long code = decode(text, &at);
        if (code < 0) {
            out += kReplacement;
            ++at;
        } else {
            out += static_cast<char32_t>(code);
        }
    }
    return out;
}

// The characters of valid UTF-8; traps on anything else.
std::u32string strict_characters(std::string_view text) {
    std::u32string out;
    for (size_t at = 0; at < text.size();) {
        long code = decode(text, &at);
        fuzz::require(code >= 0);
        out += static_cast<char32_t>(code);
    }
    return out;
}

uint32_t hex4(const std::u32string& s, size_t at) {
    fuzz::require(at + 4 <= s.size());
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        char32_t c = s[i];
        uint32_t digit = c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                : 99;
        fuzz::require(digit < 16);
        value = value * 16 + digit;
    }
    return value;
}

// Reads a JSON string as a JSON parser would, trapping on what one would refuse.
std::u32string json_value(const std::string& json) {
    std::u32string s = strict_characters(json);
    fuzz::require(s.size() >= 2 && s.front() == '"' && s.back() == '"');
    std::u32string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        char32_t c = s[i];
        fuzz::require(c >= 0x20 && c != '"');
        if (c != '\\') {
            out += c;
            continue;
        }
        fuzz::require(i + 2 < s.size());
        char32_t e = s[++i];
        switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u':
                out += static_cast<char32_t>(hex4(s, i + 1));
                i += 4;
                break;
            default:
                fuzz::require(false);
        }
    }
    return out;
}

bool xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Reads XML character data, trapping on a character XML refuses or a bare markup character.
std::u32string xml_value(const std::string& xml) {
    std::u32string s = strict_characters(xml);
    static const std::u32string kEntities[][2] = {
        {U"&amp;", U"&"}, {U"&lt;", U"<"}, {U"&gt;", U">"}, {U"&quot;", U"\""}, {U"&apos;", U"'"}};
    std::u32string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        fuzz::require(xml_char(c) && c != '<' && c != '>' && c != '"' && c != '\'');
        if (c != '&') {
            out += c;
            continue;
        }
        bool known = false;
        for (const auto& entity : kEntities) {
            if (s.compare(i, entity[0].size(), entity[0]) != 0) continue;
            out += entity[1];
            i += entity[0].size() - 1;
            known = true;
            break;
        }
        fuzz::require(known);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u32string meant = characters(bytes);
    fuzz::require(strict_characters(cli::valid_utf8(bytes)) == meant);
    fuzz::require(json_value(cli::json_string(bytes)) == meant);
    std::u32string in_xml = meant;
    for (char32_t& c : in_xml)
        if (!xml_char(c)) c = kReplacement;
    fuzz::require(xml_value(cli::xml_escaped(bytes)) == in_xml);
    return 0;
}
