/*
 * Turns a character, an extended scan code or a script's key name into a KeyEvent that holds both
 * the console bytes and the set-1 press and release codes. The public functions are stateless:
 * key_from_name looks a name up in fixed tables or parses it, and mostly hands the result to
 * key_for_char or key_for_extended. Those fill the event through Builder, with us_layout giving
 * the key behind an ASCII character. Keys that only the controller sees are copied whole from a
 * table and have no console bytes.
 */
#include "platform/key_event.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace platform {
namespace {

constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kCtrl = 0x1D;
constexpr uint8_t kAlt = 0x38;
constexpr uint8_t kBreak = 0x80;

struct LayoutKey {
    // 0 when no key types the character.
    uint8_t make;
    bool shifted;
};

// The US layout: which key, with or without Shift, types each printable ASCII character.
LayoutKey us_layout(uint8_t c) {
    // Each row is the make code, the plain character and the shifted one. The literals are split
    // because a hex escape takes in every hex digit that follows: "\x02" joined to "1!" would read
    // as one escape, \x021.
    static const char* const kRows[] = {
        "\x02"
        "1!",
        "\x03"
        "2@",
        "\x04"
        "3#",
        "\x05"
        "4$",
        "\x06"
        "5%",
        "\x07"
        "6^",
        "\x08"
        "7&",
        "\x09"
        "8*",
        "\x0A"
        "9(",
        "\x0B"
        "0)",
        "\x0C"
        "-_",
        "\x0D"
        "=+",
        "\x1A"
        "[{",
        "\x1B"
        "]}",
        "\x27"
        ";:",
        "\x28"
        "'\"",
        "\x29"
        "`~",
        "\x2B"
        "\\|",
        "\x33"
        ",<",
        "\x34"
        ".>",
        "\x35"
        "/?",
        "\x39"
        "  ",
    };
    // In keyboard order, matched by index with kLetterMakes: 'n' is at index 24, so its make is
    // 0x31.
    static const char kLetters[] = "qwertyuiopasdfghjklzxcvbnm";
    static const uint8_t kLetterMakes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                           0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                           0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    // Stopping at 26 leaves out the string's terminator, so that character 0 matches no letter.
    for (int i = 0; i < 26; ++i) {
        if (c == kLetters[i]) return {kLetterMakes[i], false};
        if (c == kLetters[i] - 'a' + 'A') return {kLetterMakes[i], true};
    }
    for (const char* row : kRows) {
        if (c == static_cast<uint8_t>(row[1])) return {static_cast<uint8_t>(row[0]), false};
        if (c == static_cast<uint8_t>(row[2])) return {static_cast<uint8_t>(row[0]), true};
    }
    return {0, false};
}

// Appends bytes to a caller's KeyEvent, which must outlive it. Nothing checks the array sizes:
// callers keep to 2 console bytes and 16 scan codes, of which a stroke takes at most 6.
class Builder {
  public:
    // Clears the event, since the appends count up from the two lengths.
    explicit Builder(KeyEvent* key) : key_(key) { *key_ = {}; }
    Builder& dos(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) key_->dos[key_->dos_length++] = b;
        return *this;
    }
    Builder& codes(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) key_->set1[key_->set1_length++] = b;
        return *this;
    }
    // Press and release of a key, held down with an optional modifier.
    Builder& stroke(uint8_t make, bool extended, uint8_t modifier = 0) {
        // The modifier encloses the key: make 0x0E with Ctrl gives 1D 0E 8E 9D. An extended key
        // repeats E0 before its break: 0x1C gives E0 1C E0 9C.
        if (modifier) codes({modifier});
        if (extended) codes({0xE0});
        codes({make});
        if (extended) codes({0xE0});
        codes({static_cast<uint8_t>(make | kBreak)});
        if (modifier) codes({static_cast<uint8_t>(modifier | kBreak)});
        return *this;
    }

  private:
    KeyEvent* key_;
};

// The letter key behind a DOS Alt+letter code (the codes are the letters' own make codes).
bool is_alt_letter_scan(uint8_t scan) {
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
           (scan >= 0x2C && scan <= 0x32);
}

struct ExtendedKey {
    const char* name;
    // Kept apart from `make` because the two differ for F11 and F12: F11 is 133 to the console but
    // 0x57 on the wire.
    uint8_t dos_scan;
    uint8_t make;
    bool e0;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {"Home", 71, 0x47, true}, {"Up", 72, 0x48, true},    {"PgUp", 73, 0x49, true},
    {"Left", 75, 0x4B, true}, {"Right", 77, 0x4D, true}, {"End", 79, 0x4F, true},
    {"Down", 80, 0x50, true}, {"PgDn", 81, 0x51, true},  {"Ins", 82, 0x52, true},
    {"Del", 83, 0x53, true},  {"F11", 133, 0x57, false}, {"F12", 134, 0x58, false},
};

// Keys that the console never reads, only the controller sees.
struct ControllerKey {
    const char* name;
    // The whole press and release, ready to send; `length` tells the codes from the zero padding.
    uint8_t codes[8];
    int length;
};

constexpr ControllerKey kControllerKeys[] = {
    {"Shift", {0x2A, 0xAA}, 2},
    {"RShift", {0x36, 0xB6}, 2},
    {"Ctrl", {0x1D, 0x9D}, 2},
    {"RCtrl", {0xE0, 0x1D, 0xE0, 0x9D}, 4},
    {"Alt", {0x38, 0xB8}, 2},
    {"RAlt", {0xE0, 0x38, 0xE0, 0xB8}, 4},
    {"LWin", {0xE0, 0x5B, 0xE0, 0xDB}, 4},
    {"RWin", {0xE0, 0x5C, 0xE0, 0xDC}, 4},
    {"Menu", {0xE0, 0x5D, 0xE0, 0xDD}, 4},
    {"CapsLock", {0x3A, 0xBA}, 2},
    {"NumLock", {0x45, 0xC5}, 2},
    {"ScrollLock", {0x46, 0xC6}, 2},
    {"PrtSc", {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}, 8},
    {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6},
};

bool char_from_hex(std::string_view name, uint8_t* c) {
    // Exactly two digits, so the value always fits a byte; `c` is written only on success.
    if (name.size() != 4 || name.substr(0, 2) != "0x") return false;
    unsigned value = 0;
    for (char digit : name.substr(2)) {
        value <<= 4;
        if (digit >= '0' && digit <= '9')
            value |= static_cast<unsigned>(digit - '0');
        else if (digit >= 'A' && digit <= 'F')
            value |= static_cast<unsigned>(digit - 'A' + 10);
        else if (digit >= 'a' && digit <= 'f')
            value |= static_cast<unsigned>(digit - 'a' + 10);
        else
            return false;
    }
    *c = static_cast<uint8_t>(value);
    return true;
}

}  // namespace

KeyEvent key_for_char(uint8_t c) {
    KeyEvent key;
    Builder b(&key);
    b.dos({c});
    switch (c) {
        case 0x08:
            b.stroke(0x0E, false);
            return key;
        case 0x09:
            b.stroke(0x0F, false);
            return key;
        case 0x0D:
            b.stroke(0x1C, false);
            return key;
        case 0x1B:
            b.stroke(0x01, false);
            return key;
        case 0x7F:
            b.stroke(0x0E, false, kCtrl);
            return key;
        default:
            break;
    }
    if (c >= 1 && c <= 26) {
        // 1 is Ctrl+A: 'a' has make 0x1E, so the codes are 1D 1E 9E 9D.
        b.stroke(us_layout(static_cast<uint8_t>('a' + c - 1)).make, false, kCtrl);
    } else if (c >= 0x1C && c <= 0x1F) {
        static const uint8_t kCtrlPunctuation[] = {0x2B, 0x1B, 0x07, 0x0C};  // Ctrl+\ ] ^ _
        // Ctrl alone, without Shift, even for ^ and _: 0x1E picks index 2, the 6 key.
        b.stroke(kCtrlPunctuation[c - 0x1C], false, kCtrl);
    } else if (c < 0x80) {
        // Characters from 0x80 up never get here and keep only their console byte, with no scan
        // codes.
        LayoutKey k = us_layout(c);
        if (k.make) b.stroke(k.make, false, k.shifted ? kLeftShift : 0);
    }
    return key;
}

KeyEvent key_for_extended(uint8_t scan) {
    KeyEvent key;
    Builder b(&key);
    b.dos({0, scan});
    if (scan >= 59 && scan <= 68) {
        b.stroke(scan, false);  // F1 to F10 are their own make codes
    } else if (is_alt_letter_scan(scan)) {
        b.stroke(scan, false, kAlt);
    } else {
        // A scan code that is not in the table leaves the event with its console bytes only.
        for (const ExtendedKey& k : kExtendedKeys)
            if (k.dos_scan == scan) b.stroke(k.make, k.e0);
    }
    return key;
}

bool key_from_name(std::string_view name, KeyEvent* key) {
    static const struct {
        const char* name;
        uint8_t c;
    } kCharKeys[] = {{"Enter", 0x0D},     {"Esc", 0x1B},   {"Tab", 0x09},
                     {"Backspace", 0x08}, {"Space", 0x20}, {"Ctrl+Backspace", 0x7F}};
    // The comma expression stores the event, then returns true. On every path that returns false
    // `key` stays untouched.
    for (const auto& k : kCharKeys)
        if (name == k.name) return *key = key_for_char(k.c), true;
    for (const ExtendedKey& k : kExtendedKeys)
        if (name == k.name) return *key = key_for_extended(k.dos_scan), true;
    for (const ControllerKey& k : kControllerKeys) {
        if (name != k.name) continue;
        *key = {};
        memcpy(key->set1, k.codes, static_cast<size_t>(k.length));
        key->set1_length = k.length;
        return true;
    }
    // The keypad's keys send the same console byte as '*' and Enter but other scan codes, so
    // key_for_char cannot build them.
    if (name == "KP*") {
        *key = {};
        Builder(key).dos({'*'}).stroke(0x37, false);
        return true;
    }
    if (name == "KPEnter") {
        *key = {};
        Builder(key).dos({0x0D}).stroke(0x1C, true);
        return true;
    }
    if (name.size() >= 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
        int n = 0;
        // sscanf stops at the first non-digit, so the number is spelled out again and compared:
        // "F1x" reads as 1 but is not "F1". F10 becomes 58 + 10 = 68; F11 and F12 were found in
        // the table above.
        if (sscanf(std::string(name.substr(1)).c_str(), "%d", &n) == 1 && n >= 1 && n <= 10 &&
            name == "F" + std::to_string(n))
            return *key = key_for_extended(static_cast<uint8_t>(58 + n)), true;
    }
    if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
        // Setting bit 0x20 lowers a capital, so "Alt+N" and "Alt+n" are one key: console bytes 0
        // and 0x31. Other characters land outside a to z: '[' becomes '{'.
        char letter = static_cast<char>(name[4] | 0x20);
        if (letter < 'a' || letter > 'z') return false;
        return *key = key_for_extended(us_layout(static_cast<uint8_t>(letter)).make), true;
    }
    if (name.size() == 6 && name.substr(0, 5) == "Ctrl+") {
        char letter = static_cast<char>(name[5] | 0x20);
        if (letter >= 'a' && letter <= 'z')
            return *key = key_for_char(static_cast<uint8_t>(letter - 'a' + 1)), true;
        // Tested on the raw character, because ']' with bit 0x20 set is '}', which the letter test
        // has just turned down.
        if (name[5] == ']') return *key = key_for_char(0x1D), true;
        return false;
    }
    uint8_t c;
    if (char_from_hex(name, &c)) return *key = key_for_char(c), true;
    // Printable ASCII only; any other character has to be given by its code, as in "0x81".
    if (name.size() == 1 && name[0] >= 0x20 && name[0] < 0x7F)
        return *key = key_for_char(static_cast<uint8_t>(name[0])), true;
    return false;
}

}  // namespace platform
