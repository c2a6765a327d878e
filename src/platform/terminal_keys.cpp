#include "platform/terminal_keys.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr int kEsc = 0x1B;

bool is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Alt+letter reads as 0 and the letter key's make code, the first set-1 code of the letter.
KeyEvent alt_letter(int letter) {
    return key_for_extended(key_for_char(static_cast<uint8_t>(letter | 0x20)).set1[0]);
}

struct ExtendedKey {
    int curses_code;
    uint8_t scan;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {KEY_F(1), 59},   {KEY_F(2), 60},   {KEY_F(3), 61}, {KEY_F(4), 62}, {KEY_F(5), 63},
    {KEY_F(6), 64},   {KEY_F(7), 65},   {KEY_F(8), 66}, {KEY_F(9), 67}, {KEY_F(10), 68},
    {KEY_F(11), 133}, {KEY_F(12), 134}, {KEY_HOME, 71}, {KEY_UP, 72},   {KEY_PPAGE, 73},
    {KEY_LEFT, 75},   {KEY_RIGHT, 77},  {KEY_END, 79},  {KEY_DOWN, 80}, {KEY_NPAGE, 81},
    {KEY_IC, 82},     {KEY_DC, 83},
};

DecodedKey key(int used, const KeyEvent& event) {
    return {used, true, event};
}
DecodedKey no_key(int used) {
    return {used, false, {}};
}

DecodedKey decode_curses_key(int code) {
    if (code == KEY_BACKSPACE) return key(1, key_for_char(0x08));
    if (code == KEY_ENTER) return key(1, key_for_char(0x0D));
    for (const ExtendedKey& k : kExtendedKeys)
        if (k.curses_code == code) return key(1, key_for_extended(k.scan));
    return no_key(1);
}

// The code point of the UTF-8 character at the front of `codes` and its length in bytes, or 0
// when the bytes there are no complete, well-formed character.
int decode_utf8(std::span<const int> codes, char32_t* code_point) {
    int lead = codes[0];
    int extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                : lead >= 0xE0 && lead <= 0xEF ? 2
                : lead >= 0xF0 && lead <= 0xF4 ? 3
                                               : -1;
    if (extra < 0 || codes.size() <= static_cast<size_t>(extra)) return 0;
    char32_t value = static_cast<char32_t>(lead & (0x3F >> extra));
    for (int i = 1; i <= extra; ++i) {
        int c = codes[static_cast<size_t>(i)];
        if (c < 0x80 || c > 0xBF) return 0;
        value = value << 6 | static_cast<char32_t>(c & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code_point = value;
    return extra + 1;
}

}  // namespace

DecodedKey decode_key(std::span<const int> codes, bool utf8) {
    int c = codes[0];
    if (c == kEsc && codes.size() > 1 && is_letter(codes[1])) return key(2, alt_letter(codes[1]));
    if (c > 0xFF) return decode_curses_key(c);
    if (c == 0x7F) return key(1, key_for_char(0x08));
    if (c == 0) return no_key(1);
    if (c < 0x80) return key(1, key_for_char(static_cast<uint8_t>(c)));
    if (utf8) {
        char32_t code_point;
        if (int length = decode_utf8(codes, &code_point)) {
            // Only the upper half: a glyph of a control code (a typed or pasted arrow, say) must
            // not act as Esc or Enter.
            int glyph = unicode_to_cp437(code_point);
            if (glyph >= 0x80) return key(length, key_for_char(static_cast<uint8_t>(glyph)));
            return no_key(length);
        }
    }
    // A byte that is no character: a key pressed with Meta sets bit 7.
    if (is_letter(c & 0x7F)) return key(1, alt_letter(c & 0x7F));
    return no_key(1);
}

}  // namespace platform
