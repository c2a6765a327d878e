// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/keycap_text.h"

#include <cstdio>

#include "core/model/keymap.h"
#include "core/model/labels.h"
#include "platform/terminal/cp437.h"

namespace cli {
namespace {

// Turns the bytes stored for a key into words for a reader. keycap_words chooses a decoder by the
// content's kind, and each decoder walks the bytes and returns UTF-8 words. keycap_layers takes
// the caption if there is one; otherwise it splits those same words wherever kLayerMark occurs, so
// the decoders must put that mark in unchanged. glyph_count measures the finished text in
// characters rather than bytes.
constexpr const char* kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
constexpr const char* kEnter = "\u21B5";  // a return arrow
constexpr const char* kRelease = "\u2191";

std::string named(const char* name) {
    return std::string("\u2039") + name + "\u203A";
}

// Writes at most three bytes, so it holds for code points below 0x10000. U+2591, for example,
// becomes E2 96 91.
std::string utf8(char32_t u) {
    std::string out;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

// The program's own codes, which both line editors store.
std::string own_code(uint8_t b) {
    if (b == DELAY_CODE) return named("delay");
    if (b == LAYER_SEP) return kLayerMark;
    return "";
}

std::vector<std::string> ascii_words(const CellContent& c) {
    // Starting with one empty word keeps words.back() valid from the first byte on.
    std::vector<std::string> words(1);
    for (int i = 0; i < c.length; ++i) {
        uint8_t b = c.bytes[i];
        std::string& word = words.back();
        if (b == ' ') {
            // A new word is opened only after a filled one, so leading or repeated blanks leave no
            // empty words between the others.
            if (!word.empty()) words.emplace_back();
        } else if (b == 0x0D) {
            // Enter and the program's own codes are tested before the control names, so a carriage
            // return shows as the arrow and not as ‹CR›.
            word += kEnter;
        } else if (!own_code(b).empty()) {
            word += own_code(b);
        } else if (b < 0x20) {
            word += named(kControlNames[b]);
        } else if (b == 0x7F) {
            word += named("DEL");
        } else {
            // As the screen shows it: code page 437.
            word += utf8(platform::cp437_to_unicode(b));
        }
    }
    // Drops the word opened by a trailing blank, or the first one if nothing was added. Content
    // that is empty or all blanks thus gives no words.
    if (words.back().empty()) words.pop_back();
    return words;
}

// A label of the table as a person reads it: "(A)" is A, "F9." is F9.
std::string key_name(uint8_t b) {
    std::string label = HostScan_Asc[b];
    // Returning here keeps a one-character name away from the dot rule below: "(.)" would give "."
    // and not an empty name.
    if (label.size() == 3 && label[0] == '(' && label[2] == ')') return label.substr(1, 1);
    if (label.back() == '.') label.pop_back();
    return label;
}

std::vector<std::string> scan_words(const CellContent& c) {
    std::vector<std::string> words;
    for (int i = 0; i < c.length; ++i) {
        uint8_t b = c.bytes[i];
        // A prefix in the last place has no key to join and is shown by its own label, which also
        // keeps the index inside the content.
        bool has_next = i + 1 < c.length;
        if (!own_code(b).empty()) {
            words.push_back(own_code(b));
        } else if ((b == EXT_PREFIX || b == BREAK_PREFIX) && has_next) {
            // An E0 inside a release (E1 E0 75) is part of the released key.
            bool release = b == BREAK_PREFIX;
            // Steps over the prefix, so that it and its key make one word. For E1 E0 75 the index
            // moves from E1 to E0 and then to 75, and the arrow is added to the label of 75.
            ++i;
            if (release && c.bytes[i] == EXT_PREFIX && i + 1 < c.length) ++i;
            words.push_back(key_name(c.bytes[i]) + (release ? kRelease : ""));
        } else {
            words.push_back(key_name(b));
        }
    }
    return words;
}

std::vector<std::string> special_words(const CellContent& c) {
    // A lock or level is a single byte; any other length is read as scan codes, and length 0 gives
    // no words.
    if (c.length != 1) return scan_words(c);
    switch (c.bytes[0]) {
        case CAPS_LOCK_CODE:
            return {"Caps", "Lock"};
        case NUM_LOCK_CODE:
            return {"Num", "Lock"};
        case SCROLL_LOCK_CODE:
            return {"Scroll", "Lock"};
        default:
            break;
    }
    if (c.bytes[0] >= 1 && c.bytes[0] <= MULTI_SHIFT_MAX)
        return {"Shift", "M" + std::to_string(c.bytes[0])};
    // A byte that is neither a lock nor a level is shown as x and two hex digits.
    char hex[8];
    snprintf(hex, sizeof hex, "x%02X", c.bytes[0]);
    return {hex};
}

// The content's layers, one per layer separator: the words between two separators, a separator
// inside a word ending the layer there.
std::vector<std::vector<std::string>> layers_of(const std::vector<std::string>& words) {
    // There is one layer more than there are marks, so a mark at either end or two in a row give
    // an empty layer. The word "a‹layer›‹layer›b" gives {a}, {} and {b}.
    std::vector<std::vector<std::string>> layers(1);
    const std::string mark = kLayerMark;
    for (const std::string& word : words) {
        size_t from = 0;
        for (size_t at; (at = word.find(mark, from)) != std::string::npos;
             from = at + mark.size()) {
            if (at > from) layers.back().push_back(word.substr(from, at - from));
            layers.emplace_back();
        }
        if (from < word.size()) layers.back().push_back(word.substr(from));
    }
    return layers;
}

// A caption's layers, one per line break, each its words between blanks.
std::vector<std::vector<std::string>> caption_layers(const std::string& caption) {
    std::vector<std::vector<std::string>> layers(1);
    std::string word;
    // The added line break ends the last word and the last layer, so the loop needs no separate
    // step for them.
    for (char ch : caption + "\n") {
        if (ch != ' ' && ch != '\n') {
            word += ch;
            continue;
        }
        if (!word.empty()) layers.back().push_back(word);
        word.clear();
        if (ch == '\n') layers.emplace_back();
    }
    // Each line break opens a layer, the added one too, which leaves one too many at the end.
    // "Num\nLock" gives {Num}, {Lock} and the empty one removed here.
    layers.pop_back();
    return layers;
}

}  // namespace

std::vector<std::vector<std::string>> keycap_layers(const CellContent& content) {
    if (content.caption[0]) return caption_layers(content.caption);
    std::vector<std::string> words = keycap_words(content);
    // layers_of returns one empty layer for no words, whereas a key without content must return no
    // layers.
    if (words.empty()) return {};
    return layers_of(words);
}

std::vector<std::string> keycap_words(const CellContent& content) {
    switch (content.attr) {
        case NO_DEFINE:
            return {};
        case ASCII_CODE:
            return ascii_words(content);
        case SCAN_CODE:
            return scan_words(content);
        case SPECIAL_CODE:
            return special_words(content);
        default:
            // A damaged map's odd kind: its bytes by their labels, as the scan codes are shown.
            return scan_words(content);
    }
}

int glyph_count(const std::string& utf8_text) {
    int count = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: the return arrow takes
    // three bytes and counts as 1.
    for (char ch : utf8_text)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace cli
