// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_keys.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/terminal/cp437.h"

namespace platform {

struct KeyDecoder::Found {
    Result result;
    int used;
    KeyEvent event;  // a key that is no PC key: a character, Alt+letter, a click
    bool is_pc;      // `key` with `modifiers` instead
    PcKey key;
    int modifiers;
};

namespace {

using Found = KeyDecoder::Found;
using Result = KeyDecoder::Result;

constexpr uint8_t kEsc = 0x1B;
// Far longer than any key sequence a terminal sends: a run this long without its final byte is
// no key, and is dropped.
constexpr size_t kLongestSequence = 256;

bool is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

Found event(int used, const KeyEvent& key) {
    return {Result::kKey, used, key, false, {}, 0};
}
Found dropped(int used) {
    return {Result::kDropped, used, {}, false, {}, 0};
}
Found need_more() {
    return {Result::kNeedMore, 0, {}, false, {}, 0};
}
Found pc_key(int used, PcKey k, int modifiers) {
    return {Result::kKey, used, {}, true, k, modifiers};
}
Found lone_esc() {
    return event(1, key_for_char(kEsc));
}
KeyDecoder::Decoded decoded(const Found& f) {
    return {f.result, f.used, f.is_pc ? key_for_pc_key(f.key, f.modifiers) : f.event};
}

// The modifiers of a terminal's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...; Meta as Alt).
int modifiers_of(int parameter) {
    if (parameter < 2) return 0;
    int bits = parameter - 1;
    return (bits & (kModShift | kModAlt | kModCtrl)) | (bits & 8 ? kModAlt : 0);
}

// A whole sequence and its key.
struct Row {
    const char* bytes;
    PcKey key;
    int modifiers;
};

// What terminals send beyond the grammar's tables below: the Linux console's F1 to F5, rxvt's
// Ctrl and Shift with an arrow. Looked up after the rows the decoder is given.
constexpr Row kSharedRows[] = {
    {"\x1b[[A", PcKey::kF1, 0},          {"\x1b[[B", PcKey::kF2, 0},
    {"\x1b[[C", PcKey::kF3, 0},          {"\x1b[[D", PcKey::kF4, 0},
    {"\x1b[[E", PcKey::kF5, 0},          {"\x1bOa", PcKey::kUp, kModCtrl},
    {"\x1bOb", PcKey::kDown, kModCtrl},  {"\x1bOc", PcKey::kRight, kModCtrl},
    {"\x1bOd", PcKey::kLeft, kModCtrl},  {"\x1b[a", PcKey::kUp, kModShift},
    {"\x1b[b", PcKey::kDown, kModShift}, {"\x1b[c", PcKey::kRight, kModShift},
    {"\x1b[d", PcKey::kLeft, kModShift},
};
// The VT100's application keypad: PF1 to PF4 over the keypad's top row, Num Lock / * -
// (PuTTY, the Linux console; their F1 to F4 are other sequences).
constexpr Row kVt100KeypadRows[] = {
    {"\x1bOP", PcKey::kNumLock, 0},
    {"\x1bOQ", PcKey::kKpSlash, 0},
    {"\x1bOR", PcKey::kKpStar, 0},
    {"\x1bOS", PcKey::kKpMinus, 0},
};
// The Linux console sends Alt+Tab as Esc Tab, which its terminfo entry names Shift+Tab (kcbt).
constexpr Row kLinuxConsoleRows[] = {
    {"\x1b\t", PcKey::kTab, kModAlt},
};
// alacritty's keypad Enter sends LF.
constexpr Row kLineFeedEnterRows[] = {
    {"\n", PcKey::kKpEnter, 0},
};

// Terminals known by their answer to CSI > c (its three numbers; -1 stands for any), and the rows
// they need whatever their TERM says.
struct AnsweringTerminal {
    int type, version, rom;
    std::span<const Row> rows;
};
constexpr AnsweringTerminal kAnsweringTerminals[] = {
    {0, 136, 0, kVt100KeypadRows},   // PuTTY and pterm, whose TERM is usually xterm
    {0, -1, 1, kLineFeedEnterRows},  // alacritty, and terminals on its library that answer alike
};

void add_rows(std::vector<TerminalSequence>* to, std::span<const Row> rows) {
    for (const Row& r : rows) to->push_back({r.bytes, r.key, r.modifiers});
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
Found mouse_report(int used, int button, int x, int y, bool press) {
    if (!press || (button & ~(4 | 8 | 16)) != 0) return dropped(used);
    return event(used, key_for_click(MouseClick::kClick, x, y));
}

// The UTF-8 character at the front of some bytes.
struct Utf8Character {
    enum class Form { kMalformed, kIncomplete, kWhole } form;  // kIncomplete: it may yet come
    char32_t code_point;
    int length;  // bytes, for a whole one
};

Utf8Character decode_utf8(std::span<const uint8_t> bytes) {
    constexpr Utf8Character kMalformed = {Utf8Character::Form::kMalformed, 0, 0};
    int lead = bytes[0];
    int extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                : lead >= 0xE0 && lead <= 0xEF ? 2
                : lead >= 0xF0 && lead <= 0xF4 ? 3
                                               : -1;
    if (extra < 0) return kMalformed;
    char32_t value = static_cast<char32_t>(lead & (0x3F >> extra));
    for (int i = 1; i <= extra; ++i) {
        if (static_cast<size_t>(i) >= bytes.size()) return {Utf8Character::Form::kIncomplete, 0, 0};
        int c = bytes[static_cast<size_t>(i)];
        if (c < 0x80 || c > 0xBF) return kMalformed;
        value = value << 6 | static_cast<char32_t>(c & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kMalformed;
    return {Utf8Character::Form::kWhole, value, extra + 1};
}

// What a whole CSI sequence means; `body` lies between ESC [ and the final byte.
Found interpret_csi(int used, std::span<const uint8_t> body, uint8_t final, bool* paste_starts) {
    CsiParameters p = parse_parameters(body);
    auto value = [&p](int i, int otherwise) {
        return i < p.count && p.values[i] >= 0 ? p.values[i] : otherwise;
    };
    if (p.marker == '<' && (final == 'M' || final == 'm') && p.count == 3)
        return mouse_report(used, value(0, 0), value(1, 0), value(2, 0), final == 'M');
    if (p.marker) return dropped(used);  // answers to queries, and what else is not a key
    if (final == 'M' && p.count == 3)    // the urxvt mouse report
        return mouse_report(used, value(0, 32) - 32, value(1, 0), value(2, 0), true);
    int modifiers = modifiers_of(value(1, 1));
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

// The extent of the sequence that begins with ESC O, counted as csi_length does. Some terminals
// put a modifier digit between O and the final byte.
int ss3_length(std::span<const uint8_t> bytes) {
    if (bytes.size() < 3) return 0;
    int length = bytes[2] >= '1' && bytes[2] <= '9' ? 4 : 3;
    return bytes.size() >= static_cast<size_t>(length) ? length : 0;
}

// The longest of `sequences` that `bytes` begin with, the first of equal ones; `longer_may_match`
// when the bytes so far begin a longer one.
const TerminalSequence* find_sequence(const std::vector<TerminalSequence>& sequences,
                                      std::span<const uint8_t> bytes, bool* longer_may_match) {
    const TerminalSequence* found = nullptr;
    for (const TerminalSequence& s : sequences) {
        size_t n = std::min(s.bytes.size(), bytes.size());
        if (!std::equal(bytes.begin(), bytes.begin() + static_cast<long>(n), s.bytes.begin()))
            continue;
        if (n < s.bytes.size())
            *longer_may_match = true;
        else if (!found || s.bytes.size() > found->bytes.size())
            found = &s;
    }
    return found;
}

// A Meta key sent as bit 7 of a character in UTF-8 (xterm without metaSendsEscape): the letter.
int meta_letter(char32_t code_point) {
    int c = static_cast<int>(code_point) - 0x80;
    return code_point >= 0x80 && code_point <= 0xFF && is_letter(c) ? c : 0;
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8, std::vector<TerminalSequence> sequences)
    : utf8_(utf8), sequences_(std::move(sequences)) {
    add_rows(&sequences_, kSharedRows);
}

KeyDecoder::Decoded KeyDecoder::decode(std::span<const uint8_t> bytes, bool more_may_come) {
    if (skipping_) {
        uint8_t c = bytes[0];
        if (c >= 0x20 && c <= 0x7E) {
            skipping_ = c < 0x40;
            return {Result::kDropped, 1, {}};
        }
        skipping_ = false;
    }
    if (in_paste_) return decode_pasted(bytes, more_may_come);
    return decoded(decode_key(bytes, more_may_come, false));
}

KeyDecoder::Found KeyDecoder::decode_key(std::span<const uint8_t> bytes, bool more_may_come,
                                         bool after_esc) {
    // The rows first: they also know sequences outside the grammar (Esc Tab, LF).
    bool longer_may_match = false;
    const TerminalSequence* sequence = find_sequence(sequences_, bytes, &longer_may_match);
    if (longer_may_match && more_may_come) return need_more();
    if (sequence) {
        size_t length = sequence->bytes.size();
        // A row within ESC [ or ESC O stands only for a whole sequence of the grammar.
        int frame = 0;
        if (bytes[0] == kEsc && length >= 2 && bytes[1] == '[') frame = csi_length(bytes);
        if (bytes[0] == kEsc && length >= 2 && bytes[1] == 'O') frame = ss3_length(bytes);
        if (frame == 0 || frame == static_cast<int>(length))
            return pc_key(static_cast<int>(length), sequence->key, sequence->modifiers);
    }
    if (bytes[0] == kEsc) return decode_escape(bytes, more_may_come, after_esc);
    return decode_character(bytes, more_may_come);
}

KeyDecoder::Found KeyDecoder::decode_escape(std::span<const uint8_t> bytes, bool more_may_come,
                                            bool after_esc) {
    if (bytes.size() == 1) return more_may_come ? need_more() : lone_esc();
    uint8_t second = bytes[1];
    if (second == '[' || (second == 'O' && (bytes.size() > 2 || more_may_come)))
        return decode_frame(bytes, more_may_come);
    if (is_letter(second)) return event(2, key_for_alt_letter(second));
    // One Esc before another is read as Alt only once.
    if (after_esc) return lone_esc();
    // Esc before a whole key: that key with Alt (rxvt, PuTTY, xterm without its modifier
    // parameters; the terminals' Alt+Tab). Before what is no PC key the Esc is a key of its own,
    // or goes with the sequence it came before when that is dropped or a click.
    Found inner = decode_key(bytes.subspan(1), more_may_come, true);
    if (inner.result == Result::kNeedMore) return inner;
    bool esc_of_its_own =
        inner.result == Result::kKey && !inner.is_pc && inner.event.mouse == MouseClick::kNone;
    if (esc_of_its_own) return lone_esc();
    ++inner.used;
    inner.modifiers |= kModAlt;
    return inner;
}

KeyDecoder::Found KeyDecoder::decode_frame(std::span<const uint8_t> bytes, bool more_may_come) {
    if (bytes[1] == 'O') {
        int length = ss3_length(bytes);
        if (length == 0)
            return more_may_come ? need_more() : dropped(static_cast<int>(bytes.size()));
        int modifiers = length == 4 ? modifiers_of(bytes[2] - '0') : 0;
        uint8_t final = bytes[static_cast<size_t>(length - 1)];
        if (const FinalKey* f = find_final(kSs3Finals, final))
            return pc_key(length, f->key, modifiers);
        return dropped(length);
    }
    int length = csi_length(bytes);
    if (length == 0) return more_may_come ? need_more() : dropped(static_cast<int>(bytes.size()));
    if (length < 0) {
        // The rest of a sequence too long to be a key goes the same way.
        if (-length == static_cast<int>(kLongestSequence)) skipping_ = true;
        return dropped(-length);
    }
    if (bytes[2] == '[') return dropped(4);  // a Linux console key no row names
    if (length == 6 && bytes[2] == 'M')
        return mouse_report(6, bytes[3] - 32, bytes[4] - 32, bytes[5] - 32, (bytes[3] & 3) != 3);
    std::span<const uint8_t> body = bytes.subspan(2, static_cast<size_t>(length - 3));
    uint8_t final = bytes[static_cast<size_t>(length - 1)];
    CsiParameters p = parse_parameters(body);
    if (p.marker == '>' && final == 'c') {
        learn_terminal(p.values[0], p.values[1], p.values[2]);
        return dropped(length);
    }
    bool paste_starts = false;
    Found f = interpret_csi(length, body, final, &paste_starts);
    if (paste_starts) in_paste_ = true;
    return f;
}

void KeyDecoder::learn_terminal(int type, int version, int rom) {
    if (terminal_known_) return;  // the first answer holds; later ones add nothing
    terminal_known_ = true;
    for (const AnsweringTerminal& t : kAnsweringTerminals) {
        if (t.type != type || (t.version >= 0 && t.version != version) || t.rom != rom) continue;
        std::vector<TerminalSequence> rows;
        add_rows(&rows, t.rows);
        sequences_.insert(sequences_.begin(), rows.begin(), rows.end());
        return;
    }
}

KeyDecoder::Found KeyDecoder::decode_character(std::span<const uint8_t> bytes, bool more_may_come) {
    uint8_t c = bytes[0];
    if (c == 0x7F) return event(1, key_for_char(0x08));
    if (c == 0x09) return pc_key(1, PcKey::kTab, 0);
    if (c == 0) return dropped(1);
    if (c < 0x80) return event(1, key_for_char(c));
    if (utf8_) {
        Utf8Character character = decode_utf8(bytes);
        if (character.form == Utf8Character::Form::kIncomplete)
            return more_may_come ? need_more() : dropped(static_cast<int>(bytes.size()));
        if (character.form == Utf8Character::Form::kWhole) {
            char32_t code_point = character.code_point;
            int length = character.length;
            // Only the upper half: a glyph of a control code (a typed or pasted arrow, say) must
            // not act as Esc or Enter.
            int glyph = unicode_to_cp437(code_point);
            int letter = meta_letter(code_point);
            if (glyph < 0x80 && !letter) return dropped(length);
            // Where it may be Meta with a letter, the key carries that reading too; a character
            // that code page 437 has no glyph for is then that reading alone.
            KeyEvent key = glyph >= 0x80 ? key_for_char(static_cast<uint8_t>(glyph)) : KeyEvent{};
            if (letter) {
                KeyEvent alt = key_for_alt_letter(static_cast<uint8_t>(letter));
                std::copy(alt.set1, alt.set1 + alt.set1_length, key.set1);
                key.set1_length = alt.set1_length;
                key.meta_scan = alt.dos[1];
            }
            return event(length, key);
        }
    }
    // A byte that is no character: a key pressed with Meta sets bit 7.
    if (is_letter(c & 0x7F)) return event(1, key_for_alt_letter(c & 0x7F));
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
            return {Result::kDropped, static_cast<int>(n), {}};
        }
        if (matches && more_may_come) return {Result::kNeedMore, 0, {}};
        return {Result::kDropped, 1, {}};
    }
    if (c == 0x0A || c == 0x0D) return {Result::kKey, 1, key_for_char(0x0D)};
    if (c < 0x20 && c != 0x09) return {Result::kDropped, 1, {}};
    return decoded(decode_character(bytes, more_may_come));
}

namespace {

// A key string of the description, or nullptr where it has none.
const char* key_string(const KeyStrings& strings, const char* name) {
    auto found = strings.find(name);
    return found == strings.end() ? nullptr : found->second.c_str();
}

// F1 to F4 of the description are not SS3 P to S, which then can only be the keypad's PF keys.
bool has_vt100_keypad(const KeyStrings& strings) {
    static const char* const kNames[] = {"kf1", "kf2", "kf3", "kf4"};
    static const char* const kSs3[] = {"\033OP", "\033OQ", "\033OR", "\033OS"};
    for (int i = 0; i < 4; ++i) {
        const char* f = key_string(strings, kNames[i]);
        if (!f || strcmp(f, kSs3[i]) == 0) return false;
    }
    return true;
}

// The DEC application keypad's own sequences are read by its layout (kSs3Finals), whatever a
// description calls them: vt100's names the keypad's keys F5 to F10 (kf8 is SS3 l, the keypad's
// comma, which PuTTY sends for +), putty's places the corners ka1 to kc3 otherwise than PuTTY
// sends them.
bool names_a_keypad_key_otherwise(const char* sequence, PcKey key) {
    if (strlen(sequence) != 3 || sequence[1] != 'O') return false;
    const FinalKey* f = find_final(kSs3Finals, static_cast<uint8_t>(sequence[2]));
    return f && f->key >= PcKey::kKp0 && f->key <= PcKey::kKpEnter && f->key != key;
}

bool is_linux_console(const KeyStrings& strings) {
    const char* f1 = key_string(strings, "kf1");
    return f1 && strcmp(f1, "\033[[A") == 0;
}

// A key string the decoder reads, the key it names and with which modifiers.
struct NamedKey {
    std::string name;
    PcKey key;
    int modifiers;
    // F13 and up count as xterm counts only where the sequence itself says so, by a parameter.
    bool needs_parameter;
};

// Every key string the decoder reads, in the order its rows take them.
const std::vector<NamedKey>& named_keys() {
    static const std::vector<NamedKey> keys = [] {
        std::vector<NamedKey> all = {
            {"kcuu1", PcKey::kUp, 0, false},          {"kcud1", PcKey::kDown, 0, false},
            {"kcub1", PcKey::kLeft, 0, false},        {"kcuf1", PcKey::kRight, 0, false},
            {"khome", PcKey::kHome, 0, false},        {"kend", PcKey::kEnd, 0, false},
            {"kpp", PcKey::kPgUp, 0, false},          {"knp", PcKey::kPgDn, 0, false},
            {"kich1", PcKey::kIns, 0, false},         {"kdch1", PcKey::kDel, 0, false},
            {"kcbt", PcKey::kTab, kModShift, false},  {"kent", PcKey::kKpEnter, 0, false},
            {"ka1", PcKey::kKp7, 0, false},           {"ka3", PcKey::kKp9, 0, false},
            {"kb2", PcKey::kKp5, 0, false},           {"kc1", PcKey::kKp1, 0, false},
            {"kc3", PcKey::kKp3, 0, false},           {"kri", PcKey::kUp, kModShift, false},
            {"kind", PcKey::kDown, kModShift, false},
        };
        auto function_key = [](int f) {
            return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (f - 1) % 12);
        };
        for (int f = 1; f <= 12; ++f)
            all.push_back({"kf" + std::to_string(f), function_key(f), 0, false});
        // F13 and up are F1 to F12 again with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift (xterm's
        // numbering); the Linux console and rxvt count otherwise.
        static const int kLevels[] = {kModShift, kModCtrl, kModCtrl | kModShift, kModAlt,
                                      kModAlt | kModShift};
        for (int f = 13; f <= 72; ++f)
            all.push_back(
                {"kf" + std::to_string(f), function_key(f), kLevels[(f - 13) / 12], true});
        // The modified cursor keys: kLFT is Shift+Left, kLFT3 to kLFT8 carry the modifier
        // parameter.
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
            all.push_back({m.stem, m.key, kModShift, false});
            for (int parameter = 2; parameter <= 8; ++parameter)
                all.push_back(
                    {m.stem + std::to_string(parameter), m.key, modifiers_of(parameter), false});
        }
        return all;
    }();
    return keys;
}

}  // namespace

std::vector<std::string> key_string_names() {
    std::vector<std::string> names;
    for (const NamedKey& k : named_keys()) names.push_back(k.name);
    return names;
}

std::vector<TerminalSequence> terminal_sequences(const KeyStrings& strings) {
    std::vector<TerminalSequence> found;
    if (is_linux_console(strings)) add_rows(&found, kLinuxConsoleRows);
    if (has_vt100_keypad(strings)) add_rows(&found, kVt100KeypadRows);
    for (const NamedKey& k : named_keys()) {
        const char* s = key_string(strings, k.name.c_str());
        if (!s || s[0] != kEsc || s[1] == 0 || names_a_keypad_key_otherwise(s, k.key)) continue;
        if (k.needs_parameter && !strchr(s, ';')) continue;
        found.push_back({s, k.key, k.modifiers});
    }
    return found;
}

}  // namespace platform
