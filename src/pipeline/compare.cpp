// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/compare.h"

#include <cstdio>
#include <cstring>

#include "core/model/keymap.h"
#include "files/image.h"
#include "files/keymap_text.h"
#include "platform/pc/keypad_protocol.h"

namespace pipeline {
namespace {

// A content as the keypad gives it back (byte_as_read_back).
CellContent content_as_read_back(const CellContent& c) {
    CellContent normal = c;
    // Starts at 1 because a byte is judged together with the one before it, which is already in
    // its read-back form: in E0 7C the second byte becomes 88 at i = 1. A content of one byte or
    // none stays as it is.
    for (int i = 1; i < normal.length; ++i)
        normal.bytes[i] = byte_as_read_back(normal.bytes[i - 1], normal.bytes[i]);
    return normal;
}

bool same_content(const CellContent& a, const CellContent& b) {
    // Both sides are converted, so it does not matter which of them came from the keypad. Only the
    // first `length` bytes count; what lies behind them in the array is ignored.
    CellContent x = content_as_read_back(a), y = content_as_read_back(b);
    return x.attr == y.attr && x.length == y.length &&
           memcmp(x.bytes, y.bytes, static_cast<size_t>(x.length)) == 0;
}

std::string describe_or_empty(const CellContent& c) {
    if (c.attr == NO_DEFINE && c.length == 0) return "no content";
    return describe_cell(c);
}

std::string hex(uint8_t b) {
    char text[8];
    snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// "options WHAT: A_NAME A_VALUE, B_NAME B_VALUE", a line of the report.
std::string option_difference(const std::string& what, const std::string& a_name,
                              const std::string& a_value, const std::string& b_name,
                              const std::string& b_value) {
    return "options " + what + ": " + a_name + " " + a_value + ", " + b_name + " " + b_value + "\n";
}

}  // namespace

std::string compare_keymaps(const KeyMapSnapshot& a, const std::string& a_name,
                            const KeyMapSnapshot& b, const std::string& b_name) {
    std::string report;
    // Named bits get a yes/no line each; the remaining bits of the byte share one hexadecimal line
    // below, so no bit is reported twice.
    for (const NamedOptionBit& bit : kNamedOptionBits) {
        bool x = a.sysctrl & bit.mask, y = b.sysctrl & bit.mask;
        if (x != y)
            report +=
                option_difference(bit.name, a_name, x ? "yes" : "no", b_name, y ? "yes" : "no");
    }
    uint8_t other_a = a.sysctrl & OPTION_BYTE_BITS & ~SYS_NAMED_BITS,
            other_b = b.sysctrl & OPTION_BYTE_BITS & ~SYS_NAMED_BITS;
    if (other_a != other_b)
        report += option_difference("sysctrl-other", a_name, hex(other_a), b_name, hex(other_b));
    uint8_t mcr_a = a.mcrctrl & OPTION_BYTE_BITS, mcr_b = b.mcrctrl & OPTION_BYTE_BITS;
    if (mcr_a != mcr_b)
        report += option_difference("mcrctrl", a_name, hex(mcr_a), b_name, hex(mcr_b));
    for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell) {
        if (same_content(a.cells[cell], b.cells[cell])) continue;
        // The two lines of a key stay together, a's before b's: first_difference() takes the
        // second line of the report as the other side of the first.
        report += cell_name(cell) + " " + a_name + ": " + describe_or_empty(a.cells[cell]) + "\n";
        report += cell_name(cell) + " " + b_name + ": " + describe_or_empty(b.cells[cell]) + "\n";
    }
    return report;
}

std::string first_difference(const std::string& report) {
    size_t end = report.find('\n');
    // Without a newline `end` is npos and the whole report is taken; an empty report has no colon
    // either and comes back empty.
    std::string first = report.substr(0, end);
    // In "options beep: keypad yes, the map no" the colon is at 12, so the 4 characters from 8 on
    // give "beep", and the text from the colon on is kept unchanged.
    size_t colon = first.find(": ");
    if (colon == std::string::npos) return first;
    // "options beep: keypad yes, the map no"
    if (first.starts_with("options "))
        return "option " + first.substr(8, colon - 8) + " differs" + first.substr(colon);
    if (end == std::string::npos) return first;
    // "B2 keypad: no content" and "B2 the map: scan 1C 32  # (A) (B)", the labels left out.
    auto side = [](const std::string& line) {
        // "B2 the map: scan 1C 32  # (A) (B)" loses "B2 " here, is split at ": " into "the map"
        // and the content, and is cut before "  # ", which leaves "the map scan 1C 32". A content
        // without that mark is kept whole, as find() then gives npos.
        std::string text = line.substr(line.find(' ') + 1);
        size_t named = text.find(": ");
        std::string described = text.substr(named + 2);
        return text.substr(0, named) + " " + described.substr(0, described.find("  # "));
    };
    // The length leaves out both newlines: with them at 10 and 25, 14 characters are taken from 11
    // on.
    std::string second = report.substr(end + 1, report.find('\n', end + 1) - end - 1);
    return "key " + first.substr(0, first.find(' ')) + " differs: " + side(first) + ", " +
           side(second);
}

KeyMapSnapshot as_read_back(const KeyMapSnapshot& map) {
    KeyMapSnapshot back = map;
    back.sysctrl &= OPTION_BYTE_BITS;
    back.mcrctrl &= OPTION_BYTE_BITS;
    for (CellContent& cell : back.cells) cell = content_as_read_back(cell);
    return back;
}

}  // namespace pipeline
