#include <gtest/gtest.h>

#define NCURSES_NOMACROS
#include <curses.h>

#include <string>
#include <vector>

#include "platform/terminal_keys.h"

namespace {

using platform::decode_key;
using platform::DecodedKey;

std::vector<int> dos_bytes(const DecodedKey& decoded) {
    return {decoded.key.dos, decoded.key.dos + decoded.key.dos_length};
}

std::vector<int> set1_codes(const DecodedKey& decoded) {
    return {decoded.key.set1, decoded.key.set1 + decoded.key.set1_length};
}

TEST(DecodeKey, TerminalInputBecomesDosCodes) {
    struct Case {
        const char* what;
        std::vector<int> codes;
        bool utf8;
        std::vector<int> dos;
        int used;
    } cases[] = {
        {"letter", {'a', 'b'}, true, {'a'}, 1},
        {"Enter", {0x0D}, true, {0x0D}, 1},
        {"keypad Enter", {KEY_ENTER}, true, {0x0D}, 1},
        {"Tab", {0x09}, true, {0x09}, 1},
        {"Backspace as 0x08", {0x08}, true, {0x08}, 1},
        {"Backspace as 0x7F", {0x7F}, true, {0x08}, 1},
        {"Backspace as a curses key", {KEY_BACKSPACE}, true, {0x08}, 1},
        {"Esc alone", {0x1B}, true, {0x1B}, 1},
        {"Esc before a non-letter", {0x1B, '['}, true, {0x1B}, 1},
        {"Esc before Esc", {0x1B, 0x1B}, true, {0x1B}, 1},
        {"Ctrl+A", {0x01}, true, {0x01}, 1},
        {"Ctrl+Z", {0x1A}, true, {0x1A}, 1},
        {"Alt+X after Esc", {0x1B, 'x'}, true, {0, 45}, 2},
        {"Alt+Shift+X after Esc", {0x1B, 'X'}, true, {0, 45}, 2},
        {"Alt+Q", {0x1B, 'q'}, true, {0, 16}, 2},
        {"Alt+P", {0x1B, 'p'}, true, {0, 25}, 2},
        {"Alt+A", {0x1B, 'a'}, true, {0, 30}, 2},
        {"Alt+L", {0x1B, 'l'}, true, {0, 38}, 2},
        {"Alt+Z", {0x1B, 'z'}, true, {0, 44}, 2},
        {"Alt+M", {0x1B, 'm'}, true, {0, 50}, 2},
        {"Alt+N by the meta bit", {0x80 | 'n'}, false, {0, 49}, 1},
        {"Alt+A by the meta bit, no UTF-8 following", {0x80 | 'a', 'b'}, true, {0, 30}, 1},
        {"e acute in UTF-8", {0xC3, 0xA9, 'x'}, true, {0x82}, 2},
        {"double line in UTF-8", {0xE2, 0x95, 0x90}, true, {0xCD}, 3},
        {"no-break space in UTF-8", {0xC2, 0xA0}, true, {0xFF}, 2},
        {"Up", {KEY_UP}, true, {0, 72}, 1},
        {"Down", {KEY_DOWN}, true, {0, 80}, 1},
        {"Left", {KEY_LEFT}, true, {0, 75}, 1},
        {"Right", {KEY_RIGHT}, true, {0, 77}, 1},
        {"Home", {KEY_HOME}, true, {0, 71}, 1},
        {"End", {KEY_END}, true, {0, 79}, 1},
        {"PgUp", {KEY_PPAGE}, true, {0, 73}, 1},
        {"PgDn", {KEY_NPAGE}, true, {0, 81}, 1},
        {"Ins", {KEY_IC}, true, {0, 82}, 1},
        {"Del", {KEY_DC}, true, {0, 83}, 1},
        {"F1", {KEY_F(1)}, true, {0, 59}, 1},
        {"F10", {KEY_F(10)}, true, {0, 68}, 1},
        {"F11", {KEY_F(11)}, true, {0, 133}, 1},
        {"F12", {KEY_F(12)}, true, {0, 134}, 1},
    };
    for (const Case& c : cases) {
        DecodedKey decoded = decode_key(c.codes, c.utf8);
        EXPECT_TRUE(decoded.is_key) << c.what;
        EXPECT_EQ(dos_bytes(decoded), c.dos) << c.what;
        EXPECT_EQ(decoded.used, c.used) << c.what;
    }
}

TEST(DecodeKey, InputWithoutADosKeyIsDropped) {
    struct Case {
        const char* what;
        std::vector<int> codes;
        int used;
    } cases[] = {
        {"a NUL", {0x00, 'a'}, 1},
        {"a curses key the PC has not", {KEY_F(13)}, 1},
        {"a character outside code page 437", {0xE2, 0x82, 0xAC}, 3},  // the euro sign
        // Arrows and notes are glyphs of control codes: pasted, they must not act as Esc or Enter.
        {"a glyph of a control code", {0xE2, 0x86, 0x90}, 3},  // left arrow, the glyph of 0x1B
        {"a stray continuation byte", {0xA9}, 1},
    };
    for (const Case& c : cases) {
        DecodedKey decoded = decode_key(c.codes, true);
        EXPECT_FALSE(decoded.is_key) << c.what;
        EXPECT_EQ(decoded.used, c.used) << c.what;
    }
}

TEST(DecodeKey, KeysCarryTheirControllerCodes) {
    // Alt held around X; Up with its E0 prefixes; Backspace from 0x7F is plain Backspace, not
    // Ctrl+Backspace.
    EXPECT_EQ(set1_codes(decode_key(std::vector<int>{0x1B, 'x'}, true)),
              (std::vector<int>{0x38, 0x2D, 0xAD, 0xB8}));
    EXPECT_EQ(set1_codes(decode_key(std::vector<int>{KEY_UP}, true)),
              (std::vector<int>{0xE0, 0x48, 0xE0, 0xC8}));
    EXPECT_EQ(set1_codes(decode_key(std::vector<int>{0x7F}, true)), (std::vector<int>{0x0E, 0x8E}));
}

}  // namespace
