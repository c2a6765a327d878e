#include "platform/terminal_keys.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Far longer than any key sequence a terminal sends: a run this long without its final byte is
// no key, and is dropped.
constexpr size_t kLongestSequence = 256;

bool is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Alt+letter reads as 0 and the letter key's make code, the first set-1 code of the letter.
KeyEvent alt_letter(int letter) {
    return key_for_extended(key_for_char(static_cast<uint8_t>(letter | 0x20)).set1[0]);
}

KeyDecoder::Decoded key(int used, const KeyEvent& event) {
    return {KeyDecoder::Result::kKey, used, event};
}
KeyDecoder::Decoded dropped(int used) {
    return {KeyDecoder::Result::kDropped, used, {}};
}
KeyDecoder::Decoded need_more() {
    return {KeyDecoder::Result::kNeedMore, 0, {}};
}
KeyDecoder::Decoded pc_key(int used, PcKey k, int modifiers) {
    return key(used, key_for_pc_key(k, modifiers));
}

// The modifiers of a terminal's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...; Meta as Alt).
int modifiers_of(int parameter) {
    if (parameter < 2) return 0;
    int bits = parameter - 1;
    return (bits & (kModShift | kModAlt | kModCtrl)) | (bits & 8 ? kModAlt : 0);
}

// The final byte of CSI 1;m X and of SS3 X.
struct FinalKey {
    char final;
    PcKey key;
};
constexpr FinalKey kCsiFinals[] = {
    {'A', PcKey::kUp},   {'B', PcKey::kDown}, {'C', PcKey::kRight}, {'D', PcKey::kLeft},
    {'H', PcKey::kHome}, {'F', PcKey::kEnd},  {'P', PcKey::kF1},    {'Q', PcKey::kF2},
    {'R', PcKey::kF3},   {'S', PcKey::kF4},   {'E', PcKey::kKp5},   {'G', PcKey::kKp5},
};
// Application keypad mode: the keypad as SS3 sequences (l is the VT220's keypad comma, which
// PuTTY and the Linux console send for +).
constexpr FinalKey kSs3Finals[] = {
    {'A', PcKey::kUp},     {'B', PcKey::kDown},    {'C', PcKey::kRight},  {'D', PcKey::kLeft},
    {'H', PcKey::kHome},   {'F', PcKey::kEnd},     {'P', PcKey::kF1},     {'Q', PcKey::kF2},
    {'R', PcKey::kF3},     {'S', PcKey::kF4},      {'E', PcKey::kKp5},    {'M', PcKey::kKpEnter},
    {'j', PcKey::kKpStar}, {'k', PcKey::kKpPlus},  {'l', PcKey::kKpPlus}, {'m', PcKey::kKpMinus},
    {'n', PcKey::kKpDot},  {'o', PcKey::kKpSlash}, {'p', PcKey::kKp0},    {'q', PcKey::kKp1},
    {'r', PcKey::kKp2},    {'s', PcKey::kKp3},     {'t', PcKey::kKp4},    {'u', PcKey::kKp5},
    {'v', PcKey::kKp6},    {'w', PcKey::kKp7},     {'x', PcKey::kKp8},    {'y', PcKey::kKp9},
};

// CSI n ~ (VT220 and its followers: xterm, PuTTY, the Linux console, rxvt, screen, tmux).
struct TildeKey {
    int number;
    PcKey key;
    int modifiers;
};
// F13 to F20 come from the Linux console and rxvt for Shift with F3 to F10.
constexpr TildeKey kTildeKeys[] = {
    {1, PcKey::kHome, 0},         {2, PcKey::kIns, 0},         {3, PcKey::kDel, 0},
    {4, PcKey::kEnd, 0},          {5, PcKey::kPgUp, 0},        {6, PcKey::kPgDn, 0},
    {7, PcKey::kHome, 0},         {8, PcKey::kEnd, 0},         {11, PcKey::kF1, 0},
    {12, PcKey::kF2, 0},          {13, PcKey::kF3, 0},         {14, PcKey::kF4, 0},
    {15, PcKey::kF5, 0},          {17, PcKey::kF6, 0},         {18, PcKey::kF7, 0},
    {19, PcKey::kF8, 0},          {20, PcKey::kF9, 0},         {21, PcKey::kF10, 0},
    {23, PcKey::kF11, 0},         {24, PcKey::kF12, 0},        {25, PcKey::kF3, kModShift},
    {26, PcKey::kF4, kModShift},  {28, PcKey::kF5, kModShift}, {29, PcKey::kF6, kModShift},
    {31, PcKey::kF7, kModShift},  {32, PcKey::kF8, kModShift}, {33, PcKey::kF9, kModShift},
    {34, PcKey::kF10, kModShift},
};

constexpr int kPasteStart = 200;

const FinalKey* find_final(std::span<const FinalKey> table, uint8_t final) {
    for (const FinalKey& f : table)
        if (static_cast<uint8_t>(f.final) == final) return &f;
    return nullptr;
}

// A CSI sequence's parameters: a private marker (< ? > =) and up to four numbers; -1 where a
// number is left out.
struct CsiParameters {
    char marker = 0;
    int values[4] = {-1, -1, -1, -1};
    int count = 0;
};

CsiParameters parse_parameters(std::span<const uint8_t> text) {
    CsiParameters p;
    size_t i = 0;
    if (!text.empty() && text[0] >= '<' && text[0] <= '?') p.marker = static_cast<char>(text[i++]);
    if (i == text.size()) return p;
    p.count = 1;
    for (; i < text.size(); ++i) {
        uint8_t c = text[i];
        if (c == ';' || c == ':') {
            if (p.count == 4) break;
            ++p.count;
        } else if (c >= '0' && c <= '9') {
            int& v = p.values[p.count - 1];
            v = std::min(v < 0 ? c - '0' : v * 10 + (c - '0'), 99999);
        }
    }
    return p;
}

// A press of the first mouse button; releases, other buttons, the wheel and motion make no click.
KeyDecoder::Decoded mouse_report(int used, int button, int x, int y, bool press) {
    if (!press || (button & ~(4 | 8 | 16)) != 0) return dropped(used);
    return key(used, key_for_click(MouseClick::kClick, x, y));
}

// The code point of the UTF-8 character at the front of `bytes` and its length; 0 when the bytes
// there are no well-formed character, -1 when they begin one that is not complete yet.
int decode_utf8(std::span<const uint8_t> bytes, char32_t* code_point) {
    int lead = bytes[0];
    int extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                : lead >= 0xE0 && lead <= 0xEF ? 2
                : lead >= 0xF0 && lead <= 0xF4 ? 3
                                               : -1;
    if (extra < 0) return 0;
    char32_t value = static_cast<char32_t>(lead & (0x3F >> extra));
    for (int i = 1; i <= extra; ++i) {
        if (static_cast<size_t>(i) >= bytes.size()) return -1;
        int c = bytes[static_cast<size_t>(i)];
        if (c < 0x80 || c > 0xBF) return 0;
        value = value << 6 | static_cast<char32_t>(c & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code_point = value;
    return extra + 1;
}

// What a whole CSI sequence means; `body` lies between ESC [ and the final byte.
KeyDecoder::Decoded interpret_csi(int used, std::span<const uint8_t> body, uint8_t final, int alt,
                                  bool* paste_starts) {
    CsiParameters p = parse_parameters(body);
    auto value = [&p](int i, int otherwise) {
        return i < p.count && p.values[i] >= 0 ? p.values[i] : otherwise;
    };
    if (p.marker == '<' && (final == 'M' || final == 'm') && p.count == 3)
        return mouse_report(used, value(0, 0), value(1, 0), value(2, 0), final == 'M');
    if (p.marker) return dropped(used);  // answers to queries, and what else is not a key
    if (final == 'M' && p.count == 3)    // the urxvt mouse report
        return mouse_report(used, value(0, 32) - 32, value(1, 0), value(2, 0), true);
    int modifiers = modifiers_of(value(1, 1)) | alt;
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        int number = value(0, 0);
        if (number == kPasteStart) {
            *paste_starts = true;
            return dropped(used);
        }
        // rxvt marks Shift, Ctrl and both by the final byte.
        if (final == '$') modifiers |= kModShift;
        if (final == '^') modifiers |= kModCtrl;
        if (final == '@') modifiers |= kModCtrl | kModShift;
        for (const TildeKey& t : kTildeKeys)
            if (t.number == number) return pc_key(used, t.key, t.modifiers | modifiers);
        return dropped(used);
    }
    if (final == 'Z') return pc_key(used, PcKey::kTab, kModShift | modifiers);
    // rxvt's Shift with an arrow.
    if (final >= 'a' && final <= 'd' && p.count == 0)
        return pc_key(used, find_final(kCsiFinals, static_cast<uint8_t>(final - 0x20))->key,
                      kModShift | modifiers);
    if (const FinalKey* f = find_final(kCsiFinals, final)) return pc_key(used, f->key, modifiers);
    return dropped(used);  // focus reports (CSI I, CSI O) among them
}

// The extent of the sequence that begins with ESC [ (or ESC [ [ on the Linux console): the byte
// count, 0 while it is not complete, or a negative count of the bytes to drop when it breaks off.
int csi_length(std::span<const uint8_t> bytes) {
    if (bytes.size() > 2 && bytes[2] == '[') return bytes.size() > 3 ? 4 : 0;
    if (bytes.size() > 2 && bytes[2] == 'M') return bytes.size() >= 6 ? 6 : 0;  // X10 mouse
    for (size_t i = 2; i < bytes.size(); ++i) {
        uint8_t c = bytes[i];
        // rxvt ends Shift+key with '$', which the grammar would take as an intermediate.
        if ((c >= 0x40 && c <= 0x7E) || c == '$') return static_cast<int>(i + 1);
        if (c < 0x20 || c > 0x3F) return -static_cast<int>(i);
    }
    return bytes.size() >= kLongestSequence ? -static_cast<int>(kLongestSequence) : 0;
}

}  // namespace

KeyDecoder::Decoded KeyDecoder::decode(std::span<const uint8_t> bytes, bool more_may_come) {
    if (skipping_) {
        uint8_t c = bytes[0];
        if (c >= 0x20 && c <= 0x7E) {
            skipping_ = c < 0x40;
            return dropped(1);
        }
        skipping_ = false;
    }
    if (in_paste_) return decode_pasted(bytes, more_may_come);
    if (bytes[0] == kEsc) return decode_escape(bytes, more_may_come, 0);
    return decode_character(bytes, more_may_come);
}

KeyDecoder::Decoded KeyDecoder::decode_escape(std::span<const uint8_t> bytes, bool more_may_come,
                                              int alt) {
    // The terminal's own names first: they also know sequences outside the grammar (ESC Tab).
    const TerminalSequence* longest = nullptr;
    bool longer_may_match = false;
    for (const TerminalSequence& s : named_) {
        size_t n = std::min(s.bytes.size(), bytes.size());
        if (!std::equal(bytes.begin(), bytes.begin() + static_cast<long>(n), s.bytes.begin()))
            continue;
        if (n < s.bytes.size())
            longer_may_match = true;
        else if (!longest || s.bytes.size() > longest->bytes.size())
            longest = &s;
    }
    if (longer_may_match && more_may_come) return need_more();
    if (bytes.size() == 1) return more_may_come ? need_more() : key(1, key_for_char(kEsc));
    uint8_t second = bytes[1];
    int length = 0;
    if (second == '[') {
        length = csi_length(bytes);
        if (length == 0)
            return more_may_come ? need_more() : dropped(static_cast<int>(bytes.size()));
        if (length < 0) {
            // The rest of a sequence too long to be a key goes the same way.
            if (-length == static_cast<int>(kLongestSequence)) skipping_ = true;
            return dropped(-length);
        }
    } else if (second == 'O') {
        if (bytes.size() == 2) return more_may_come ? need_more() : key(2, alt_letter('O'));
        // Some terminals put a modifier digit between O and the final byte.
        length = bytes[2] >= '1' && bytes[2] <= '9' ? 4 : 3;
        if (bytes.size() < static_cast<size_t>(length))
            return more_may_come ? need_more() : dropped(static_cast<int>(bytes.size()));
    }
    if (longest && (length == 0 || longest->bytes.size() == static_cast<size_t>(length)))
        return key(static_cast<int>(longest->bytes.size()), longest->key);
    if (second == '[') {
        if (bytes[2] == '[') {  // the Linux console's F1 to F5
            uint8_t f = bytes[3];
            if (f >= 'A' && f <= 'E')
                return pc_key(4, static_cast<PcKey>(static_cast<int>(PcKey::kF1) + f - 'A'), alt);
            return dropped(4);
        }
        if (length == 6 && bytes[2] == 'M')
            return mouse_report(6, bytes[3] - 32, bytes[4] - 32, bytes[5] - 32,
                                (bytes[3] & 3) != 3);
        bool paste_starts = false;
        Decoded d = interpret_csi(length, bytes.subspan(2, static_cast<size_t>(length - 3)),
                                  bytes[static_cast<size_t>(length - 1)], alt, &paste_starts);
        if (paste_starts) in_paste_ = true;
        return d;
    }
    if (second == 'O') {
        int modifiers = (length == 4 ? modifiers_of(bytes[2] - '0') : 0) | alt;
        uint8_t final = bytes[static_cast<size_t>(length - 1)];
        if (linux_keypad_ && final >= 'Q' && final <= 'S') {
            static constexpr PcKey kLinuxKeypad[] = {PcKey::kKpSlash, PcKey::kKpStar,
                                                     PcKey::kKpMinus};
            return pc_key(length, kLinuxKeypad[final - 'Q'], modifiers);
        }
        // rxvt's Ctrl with an arrow.
        if (final >= 'a' && final <= 'd')
            return pc_key(length, find_final(kCsiFinals, static_cast<uint8_t>(final - 0x20))->key,
                          kModCtrl | modifiers);
        if (const FinalKey* f = find_final(kSs3Finals, final))
            return pc_key(length, f->key, modifiers);
        return dropped(length);
    }
    // Esc before a whole sequence: the key with Alt (rxvt, and xterm without its modifier codes).
    if (second == kEsc && !alt && bytes.size() == 2 && more_may_come) return need_more();
    if (second == kEsc && !alt && bytes.size() > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
        Decoded inner = decode_escape(bytes.subspan(1), more_may_come, kModAlt);
        if (inner.result != Result::kNeedMore) ++inner.used;
        return inner;
    }
    if (is_letter(second)) return key(2, alt_letter(second));
    return key(1, key_for_char(kEsc));  // the byte after it is a key of its own
}

KeyDecoder::Decoded KeyDecoder::decode_character(std::span<const uint8_t> bytes,
                                                 bool more_may_come) {
    uint8_t c = bytes[0];
    if (c == 0x7F) return key(1, key_for_char(0x08));
    if (c == 0) return dropped(1);
    if (c < 0x80) return key(1, key_for_char(c));
    if (utf8_) {
        char32_t code_point;
        int length = decode_utf8(bytes, &code_point);
        if (length < 0)
            return more_may_come ? need_more() : dropped(static_cast<int>(bytes.size()));
        if (length > 0) {
            // Only the upper half: a glyph of a control code (a typed or pasted arrow, say) must
            // not act as Esc or Enter.
            int glyph = unicode_to_cp437(code_point);
            if (glyph >= 0x80) return key(length, key_for_char(static_cast<uint8_t>(glyph)));
            return dropped(length);
        }
    }
    // A byte that is no character: a key pressed with Meta sets bit 7.
    if (is_letter(c & 0x7F)) return key(1, alt_letter(c & 0x7F));
    return dropped(1);
}

// Pasted text is characters only: the end marker closes it, a line break is Enter, and other
// control codes (which would act as Ctrl+Z, Esc ...) are left out.
KeyDecoder::Decoded KeyDecoder::decode_pasted(std::span<const uint8_t> bytes, bool more_may_come) {
    static constexpr uint8_t kEnd[] = {kEsc, '[', '2', '0', '1', '~'};
    uint8_t c = bytes[0];
    if (c == kEsc) {
        size_t n = std::min(bytes.size(), std::size(kEnd));
        bool matches = std::equal(bytes.begin(), bytes.begin() + static_cast<long>(n), kEnd);
        if (matches && n == std::size(kEnd)) {
            in_paste_ = false;
            return dropped(static_cast<int>(n));
        }
        if (matches && more_may_come) return need_more();
        return dropped(1);
    }
    if (c == 0x0A || c == 0x0D) return key(1, key_for_char(0x0D));
    if (c < 0x20 && c != 0x09) return dropped(1);
    return decode_character(bytes, more_may_come);
}

bool terminfo_has_linux_keypad() {
    const char* f2 = tigetstr("kf2");
    return f2 && f2 != reinterpret_cast<char*>(-1) && strcmp(f2, "\033OQ") != 0 &&
           strcmp(f2, "\033[[B") == 0;
}

std::vector<TerminalSequence> terminfo_sequences() {
    std::vector<TerminalSequence> found;
    auto add = [&found](const char* name, const KeyEvent& event) {
        const char* s = tigetstr(name);
        if (!s || s == reinterpret_cast<char*>(-1) || s[0] != kEsc || s[1] == 0) return;
        found.push_back({s, event});
    };
    static const struct {
        const char* name;
        PcKey key;
        int modifiers;
    } kNamed[] = {
        {"kcuu1", PcKey::kUp, 0},          {"kcud1", PcKey::kDown, 0},
        {"kcub1", PcKey::kLeft, 0},        {"kcuf1", PcKey::kRight, 0},
        {"khome", PcKey::kHome, 0},        {"kend", PcKey::kEnd, 0},
        {"kpp", PcKey::kPgUp, 0},          {"knp", PcKey::kPgDn, 0},
        {"kich1", PcKey::kIns, 0},         {"kdch1", PcKey::kDel, 0},
        {"kcbt", PcKey::kTab, kModShift},  {"kent", PcKey::kKpEnter, 0},
        {"ka1", PcKey::kKp7, 0},           {"ka3", PcKey::kKp9, 0},
        {"kb2", PcKey::kKp5, 0},           {"kc1", PcKey::kKp1, 0},
        {"kc3", PcKey::kKp3, 0},           {"kri", PcKey::kUp, kModShift},
        {"kind", PcKey::kDown, kModShift},
    };
    for (const auto& n : kNamed) add(n.name, key_for_pc_key(n.key, n.modifiers));
    char name[16];
    for (int f = 1; f <= 12; ++f) {
        snprintf(name, sizeof name, "kf%d", f);
        add(name, key_for_pc_key(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + f - 1), 0));
    }
    // F13 and up are F1 to F12 again with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift, where the
    // sequence itself says so (xterm's numbering); the Linux console and rxvt count otherwise.
    static const int kLevels[] = {kModShift, kModCtrl, kModCtrl | kModShift, kModAlt,
                                  kModAlt | kModShift};
    for (int f = 13; f <= 72; ++f) {
        snprintf(name, sizeof name, "kf%d", f);
        const char* s = tigetstr(name);
        if (!s || s == reinterpret_cast<char*>(-1) || !strchr(s, ';')) continue;
        PcKey k = static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (f - 1) % 12);
        add(name, key_for_pc_key(k, kLevels[(f - 13) / 12]));
    }
    // The modified cursor keys: kLFT is Shift+Left, kLFT3 to kLFT8 carry the modifier parameter.
    static const struct {
        const char* stem;
        PcKey key;
    } kModified[] = {
        {"kUP", PcKey::kUp},     {"kDN", PcKey::kDown},  {"kLFT", PcKey::kLeft},
        {"kRIT", PcKey::kRight}, {"kHOM", PcKey::kHome}, {"kEND", PcKey::kEnd},
        {"kPRV", PcKey::kPgUp},  {"kNXT", PcKey::kPgDn}, {"kIC", PcKey::kIns},
        {"kDC", PcKey::kDel},
    };
    for (const auto& m : kModified) {
        add(m.stem, key_for_pc_key(m.key, kModShift));
        for (int parameter = 2; parameter <= 8; ++parameter) {
            snprintf(name, sizeof name, "%s%d", m.stem, parameter);
            add(name, key_for_pc_key(m.key, modifiers_of(parameter)));
        }
    }
    return found;
}

}  // namespace platform
