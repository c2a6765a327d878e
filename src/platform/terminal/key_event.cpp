// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/key_event.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "platform/pc/scan_codes.h"

namespace platform {
namespace {

// Builds key events that carry two views of one key: the bytes a DOS program reads and the set 1
// scan codes of its press and release. Characters, extended codes and PC keys are put together by
// Builder, which clears the event and then appends to it. Clicks fill only the mouse fields, and
// controller keys only the scan codes. key_from_name() turns a written key name into one of these
// by trying each kind of name in turn.
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kCtrl = 0x1D;
constexpr uint8_t kAlt = 0x38;

class Builder {
  public:
    // Clears the event first, so anything set in it earlier is lost. The event is only pointed to
    // and must outlive the builder.
    explicit Builder(KeyEvent* key) : key_(key) { *key_ = {}; }
    Builder& dos(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) key_->dos[key_->dos_length++] = b;
        return *this;
    }
    Builder& codes(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) key_->set1[key_->set1_length++] = b;
        return *this;
    }
    // Press and release of a key, held down with the modifiers given (kMod... bits).
    Builder& stroke(uint8_t make, bool extended, int modifiers = 0) {
        // Modifiers go down in this order and come up in reverse, around the key itself: Shift+Tab
        // gives 2A 0F 8F AA. The longest stroke, an extended key with all three modifiers, takes
        // 10 bytes, which set1 must have room for.
        static const struct {
            int bit;
            uint8_t make;
        } kModifierKeys[] = {{kModCtrl, kCtrl}, {kModAlt, kAlt}, {kModShift, kLeftShift}};
        for (const auto& m : kModifierKeys)
            if (modifiers & m.bit) codes({m.make});
        if (extended) codes({kExtendedPrefix});
        codes({make});
        if (extended) codes({kExtendedPrefix});
        codes({static_cast<uint8_t>(make | kBreakBit)});
        // Starts at the last index of kModifierKeys, so a modifier added to that table needs a new
        // start value here.
        for (int i = 2; i >= 0; --i)
            if (modifiers & kModifierKeys[i].bit)
                codes({static_cast<uint8_t>(kModifierKeys[i].make | kBreakBit)});
        return *this;
    }

  private:
    KeyEvent* key_;
};

// The letter key behind a DOS Alt+letter code (the codes are the letters' own make codes).
bool is_alt_letter_scan(uint8_t scan) {
    // The three letter rows of the keyboard: Q to P, A to L and Z to M.
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
           (scan >= 0x2C && scan <= 0x32);
}

// What the BIOS gives for a PC key: a character, or the extended code with no modifier, Shift,
// Ctrl and Alt (0 where the PC has none, and the key then gives its plain form).
struct PcKeyInfo {
    // Matched exactly, capitals included, once the modifier prefixes are taken off.
    const char* name;
    uint8_t make;
    // Tells apart keys that share a make code: Up and KP8 are both 0x48, and only Up has the
    // prefix.
    bool e0;
    // Given only when there is no extended code for the modifiers held, nor a plain one.
    uint8_t character;
    // Indexed by the form that key_for_pc_key() works out: 0 plain, 1 Shift, 2 Ctrl, 3 Alt.
    uint8_t extended[4];
};

// A PcKey value is used directly as an index here, so the rows must stand in the order of that
// enumeration.
constexpr PcKeyInfo kPcKeys[] = {
    {"Up", 0x48, true, 0, {72, 72, 0x8D, 0x98}},
    {"Down", 0x50, true, 0, {80, 80, 0x91, 0xA0}},
    {"Left", 0x4B, true, 0, {75, 75, 0x73, 0x9B}},
    {"Right", 0x4D, true, 0, {77, 77, 0x74, 0x9D}},
    {"Home", 0x47, true, 0, {71, 71, 0x77, 0x97}},
    {"End", 0x4F, true, 0, {79, 79, 0x75, 0x9F}},
    {"PgUp", 0x49, true, 0, {73, 73, 0x84, 0x99}},
    {"PgDn", 0x51, true, 0, {81, 81, 0x76, 0xA1}},
    {"Ins", 0x52, true, 0, {82, 82, 0x92, 0xA2}},
    {"Del", 0x53, true, 0, {83, 83, 0x93, 0xA3}},
    {"Tab", 0x0F, false, 0x09, {0, 0x0F, 0x94, 0xA5}},
    {"F1", 0x3B, false, 0, {59, 84, 94, 104}},
    {"F2", 0x3C, false, 0, {60, 85, 95, 105}},
    {"F3", 0x3D, false, 0, {61, 86, 96, 106}},
    {"F4", 0x3E, false, 0, {62, 87, 97, 107}},
    {"F5", 0x3F, false, 0, {63, 88, 98, 108}},
    {"F6", 0x40, false, 0, {64, 89, 99, 109}},
    {"F7", 0x41, false, 0, {65, 90, 100, 110}},
    {"F8", 0x42, false, 0, {66, 91, 101, 111}},
    {"F9", 0x43, false, 0, {67, 92, 102, 112}},
    {"F10", 0x44, false, 0, {68, 93, 103, 113}},
    {"F11", 0x57, false, 0, {133, 135, 137, 139}},
    {"F12", 0x58, false, 0, {134, 136, 138, 140}},
    {"KP0", 0x52, false, '0', {}},
    {"KP1", 0x4F, false, '1', {}},
    {"KP2", 0x50, false, '2', {}},
    {"KP3", 0x51, false, '3', {}},
    {"KP4", 0x4B, false, '4', {}},
    {"KP5", 0x4C, false, '5', {}},
    {"KP6", 0x4D, false, '6', {}},
    {"KP7", 0x47, false, '7', {}},
    {"KP8", 0x48, false, '8', {}},
    {"KP9", 0x49, false, '9', {}},
    {"KP.", 0x53, false, '.', {}},
    {"KP+", 0x4E, false, '+', {0, 0, 0, 0x4E}},
    {"KP-", 0x4A, false, '-', {0, 0, 0, 0x4A}},
    {"KP*", 0x37, false, '*', {0, 0, 0, 0x37}},
    {"KP/", 0x35, true, '/', {0, 0, 0, 0xA4}},
    {"KPEnter", 0x1C, true, 0x0D, {0, 0, 0, 0xA6}},
    {"NumLock", 0x45, false, 0, {}},
};
// Catches a row added or left out, but not two rows that have changed places.
static_assert(std::size(kPcKeys) == static_cast<size_t>(PcKey::kNumLock) + 1);

// Keys that the console never reads, only the controller sees.
struct ControllerKey {
    const char* name;
    // The whole press and release, prefixes included. PrtSc fills all eight places.
    uint8_t codes[8];
    // Needed because shorter sequences are padded with zeros, which must not be sent.
    int length;
};

// These events get no DOS bytes, so the console's read_char() passes over them and waits for the
// next key.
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
    {"ScrollLock", {0x46, 0xC6}, 2},
    {"PrtSc", {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}, 8},
    {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6},
};

// "Ctrl+", "Alt+" and "Shift+" in front of a PC key's name, in any order.
bool pc_key_from_name(std::string_view name, KeyEvent* key) {
    static const struct {
        std::string_view prefix;
        int bit;
    } kPrefixes[] = {{"Ctrl+", kModCtrl}, {"Alt+", kModAlt}, {"Shift+", kModShift}};
    int modifiers = 0;
    // Goes round until a pass strips nothing, which is what allows any order: "Shift+Ctrl+F1"
    // loses "Shift+" in the first pass and "Ctrl+" in the second. A prefix given twice just sets
    // its bit again.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const auto& p : kPrefixes) {
            if (!name.starts_with(p.prefix)) continue;
            modifiers |= p.bit;
            name.remove_prefix(p.prefix.size());
            stripped = true;
        }
    }
    for (size_t i = 0; i < std::size(kPcKeys); ++i) {
        if (name != kPcKeys[i].name) continue;
        *key = key_for_pc_key(static_cast<PcKey>(i), modifiers);
        return true;
    }
    return false;
}

bool click_from_name(std::string_view name, KeyEvent* key) {
    MouseClick click = MouseClick::kNone;
    for (auto [prefix, kind] :
         {std::pair{std::string_view("Click:"), MouseClick::kClick},
          std::pair{std::string_view("DoubleClick:"), MouseClick::kDoubleClick}})
        if (name.starts_with(prefix)) {
            click = kind;
            name.remove_prefix(prefix.size());
        }
    int x, y;
    // Catches text after the numbers: "Click:10,5" converts two items and is accepted,
    // "Click:10,5x" converts three and is refused.
    char end;
    if (click == MouseClick::kNone ||
        sscanf(std::string(name).c_str(), "%d,%d%c", &x, &y, &end) != 2)
        return false;
    *key = key_for_click(click, x, y);
    return true;
}

bool char_from_hex(std::string_view name, uint8_t* c) {
    // Exactly two digits are asked for, so the value always fits a byte.
    if (name.size() != 4 || name.substr(0, 2) != "0x") return false;
    unsigned value = 0;
    for (char digit : name.substr(2)) {
        // Each digit moves the earlier one up four bits: "0x1B" goes from 1 to 0x1B.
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
    // These codes have keys of their own, so they must be picked out before the general rule for
    // control codes, which would make 0x08 a Ctrl stroke.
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
            b.stroke(0x0E, false, kModCtrl);
            return key;
        default:
            break;
    }
    // The remaining control codes are typed with Ctrl held: 0x03 is Ctrl with the key that
    // ctrl_layout() names.
    if (c >= 1 && c < 0x20) {
        b.stroke(ctrl_layout(c), false, kModCtrl);
    } else if (c < 0x80) {
        LayoutKey k = us_layout(c);
        // A character with no key in the US layout keeps its DOS byte but gets no scan codes, and
        // so do the bytes from 0x80 up.
        if (k.make) b.stroke(k.make, false, k.shifted ? kModShift : 0);
    }
    return key;
}

KeyEvent key_for_extended(uint8_t scan) {
    // Only the plain forms are looked up, so 59 becomes a full F1 stroke. The code of a modified
    // form, such as 84 for Shift+F1, is not found and yields DOS bytes without scan codes.
    for (size_t i = 0; i < std::size(kPcKeys); ++i)
        if (kPcKeys[i].extended[0] == scan) return key_for_pc_key(static_cast<PcKey>(i), 0);
    KeyEvent key;
    Builder b(&key);
    b.dos({0, scan});
    if (is_alt_letter_scan(scan)) b.stroke(scan, false, kModAlt);
    return key;
}

KeyEvent key_for_alt_letter(uint8_t letter) {
    // The letter is made small first because a capital's stroke begins with Shift, and set1[0]
    // would then be 0x2A. For "a" it is the make code 0x1E, which is also the DOS code of Alt+A.
    // The argument must be a letter.
    return key_for_extended(key_for_char(static_cast<uint8_t>(letter | 0x20)).set1[0]);
}

KeyEvent key_for_pc_key(PcKey pc_key, int modifiers) {
    const PcKeyInfo& k = kPcKeys[static_cast<size_t>(pc_key)];
    // With several modifiers held, Alt decides before Ctrl, and Ctrl before Shift.
    int form = modifiers & kModAlt ? 3 : modifiers & kModCtrl ? 2 : modifiers & kModShift ? 1 : 0;
    // Falls back to the plain form, and after that to the character: Shift+Tab gives 0, 0x0F,
    // plain Tab gives 0x09, and Ctrl with KP+ gives "+". NumLock has neither and gives no DOS
    // bytes.
    uint8_t code = k.extended[form] ? k.extended[form] : k.extended[0];
    KeyEvent key;
    Builder b(&key);
    if (code)
        b.dos({0, code});
    else if (k.character)
        b.dos({k.character});
    // The modifiers are in the scan codes even where the DOS bytes fell back to the plain form.
    b.stroke(k.make, k.e0, modifiers);
    return key;
}

KeyEvent key_for_click(MouseClick click, int x, int y) {
    KeyEvent key{};
    key.mouse = click;
    key.mouse_x = x;
    key.mouse_y = y;
    return key;
}

// Returns false for a name that no rule accepts, and *key is then left unchanged, as it is written
// only on a match.
bool key_from_name(std::string_view name, KeyEvent* key) {
    static const struct {
        const char* name;
        uint8_t c;
    } kCharKeys[] = {{"Enter", 0x0D},     {"Esc", 0x1B},   {"Tab", 0x09},
                     {"Backspace", 0x08}, {"Space", 0x20}, {"Ctrl+Backspace", 0x7F}};
    for (const auto& k : kCharKeys)
        if (name == k.name) return *key = key_for_char(k.c), true;
    for (const ControllerKey& k : kControllerKeys) {
        if (name != k.name) continue;
        *key = {};
        memcpy(key->set1, k.codes, static_cast<size_t>(k.length));
        key->set1_length = k.length;
        return true;
    }
    // The length test keeps this to a single character after the prefix; "Alt+F1" is longer and
    // goes on to pc_key_from_name().
    if (name.size() == 5 && name.substr(0, 4) == "Alt+") {
        char letter = static_cast<char>(name[4] | 0x20);
        if (letter >= 'a' && letter <= 'z')
            return *key = key_for_extended(us_layout(static_cast<uint8_t>(letter)).make), true;
    }
    if (name.size() == 6 && name.substr(0, 5) == "Ctrl+") {
        char letter = static_cast<char>(name[5] | 0x20);
        // Letters count from 1, so "Ctrl+C" and "Ctrl+c" both give 0x03.
        if (letter >= 'a' && letter <= 'z')
            return *key = key_for_char(static_cast<uint8_t>(letter - 'a' + 1)), true;
        if (name[5] == ']') return *key = key_for_char(0x1D), true;
    }
    if (pc_key_from_name(name, key) || click_from_name(name, key)) return true;
    uint8_t c;
    if (char_from_hex(name, &c)) return *key = key_for_char(c), true;
    // Printable ASCII stands for itself; a single byte outside that range has to be written in the
    // 0x form.
    if (name.size() == 1 && name[0] >= 0x20 && name[0] < 0x7F)
        return *key = key_for_char(static_cast<uint8_t>(name[0])), true;
    return false;
}

}  // namespace platform
