// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/keymap_text.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/model/keymap.h"
#include "core/model/labels.h"

namespace {

// Converts a key map snapshot to its line-per-key text and back. Writing joins the options line
// with one describe_cell line per cell in use. Reading runs a Parser over the text line by line,
// filling a fresh snapshot. A step that fails notes what it expected and at which column and
// returns false; parse turns that into one message and goes on with the next line, so one pass
// gathers the first mistake of each wrong line. The caller's snapshot is assigned only when there
// was no mistake.
constexpr uint8_t kFirstMarker = 0xFA;  // bytes from here on cannot be kept in a key map file

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct SpecialName {
    const char* name;
    uint8_t code;
};
// One table serves writing and reading, so a name added here works in both directions.
constexpr SpecialName kSpecialNames[] = {
    {"Caps", CAPS_LOCK_CODE}, {"Num", NUM_LOCK_CODE}, {"Scroll", SCROLL_LOCK_CODE}};

std::string hex_byte(uint8_t b) {
    char text[4];
    snprintf(text, sizeof text, "%02X", b);
    return text;
}

// An empty result means the code has no name; describe_cell then falls back to the kind form.
std::string special_name(uint8_t code) {
    for (const SpecialName& s : kSpecialNames)
        if (s.code == code) return s.name;
    if (code >= 1 && code <= MULTI_SHIFT_MAX) return "M" + std::to_string(code);
    return "";
}

// Names must match exactly, case included: m1 and M01 both give -1.
int special_code(const std::string& name) {
    for (const SpecialName& s : kSpecialNames)
        if (name == s.name) return s.code;
    for (int level = 1; level <= MULTI_SHIFT_MAX; ++level)
        if (name == "M" + std::to_string(level)) return level;
    return -1;
}

// Each byte brings its own leading space, so the result goes straight behind the form's name, and
// empty content adds nothing.
std::string hex_bytes(const CellContent& c) {
    std::string text;
    for (int i = 0; i < c.length; ++i) text += " " + hex_byte(c.bytes[i]);
    return text;
}

// The hex escape has exactly two digits, so a digit or letter after it is not taken into it: the
// bytes 01 41 become \x01A and read back as the same two bytes. Quote and backslash are caught
// before the printable range, as a bare quote would end the string.
std::string quoted_ascii(const CellContent& c) {
    std::string text = "\"";
    for (int i = 0; i < c.length; ++i) {
        uint8_t b = c.bytes[i];
        if (b == 0x0D)
            text += "\\r";
        else if (b == DELAY_CODE)
            text += "\\d";
        else if (b == LAYER_SEP)
            text += "\\l";
        else if (b == '\\' || b == '"')
            text += {'\\', static_cast<char>(b)};
        else if (b >= 0x20 && b < 0x7F)
            text += static_cast<char>(b);
        else
            text += "\\x" + hex_byte(b);
    }
    return text + "\"";
}

// A caption as its string: the break between layers as \l, characters beyond ASCII as they are.
std::string quoted_caption(const char* caption) {
    std::string text = "\"";
    for (const char* p = caption; *p; ++p) {
        uint8_t b = static_cast<uint8_t>(*p);
        if (b == '\n')
            text += "\\l";
        else if (b == '\\' || b == '"')
            text += {'\\', static_cast<char>(b)};
        else
            text += static_cast<char>(b);
    }
    return text + "\"";
}

// The bytes that follow a UTF-8 lead byte; -1 for a byte that leads no character.
int continuation_bytes(uint8_t lead) {
    if (lead < 0x80) return 0;
    // C0 and C1 are left out because they could only start a character in more bytes than it
    // needs; F5 and above would lie beyond U+10FFFF.
    if (lead >= 0xC2 && lead < 0xE0) return 1;
    if (lead >= 0xE0 && lead < 0xF0) return 2;
    if (lead >= 0xF0 && lead < 0xF5) return 3;
    return -1;
}

// Well-formed UTF-8: no stray continuation byte, no character cut short, none in more bytes than
// it needs, no surrogate and nothing above U+10FFFF.
bool is_utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        int more = continuation_bytes(lead);
        if (more < 0 || text.size() - i <= static_cast<size_t>(more)) return false;
        // Keeps the lead byte's payload: five bits with one byte following, four with two, three
        // with three. For C3 A9 the lead gives 3, and 3 << 6 | 0x29 makes 0xE9.
        uint32_t code = more == 0 ? lead : lead & (0x3Fu >> more);
        for (int k = 1; k <= more; ++k) {
            uint8_t next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code < 0xE000))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

// The options of the options line: the named bits, then the other bits of the first byte, then
// the second byte.
constexpr int kSysctrlOther = static_cast<int>(std::size(kNamedOptionBits));
// The option indexes run on from the named bits: with three of those, sysctrl-other is 3 and
// mcrctrl is 4. parse_options also uses the index as a bit position in its record of options
// given.
constexpr int kMcrctrl = kSysctrlOther + 1;

int option_index(const std::string& name) {
    for (int i = 0; i < kSysctrlOther; ++i)
        if (name == kNamedOptionBits[i].name) return i;
    if (name == "sysctrl-other") return kSysctrlOther;
    if (name == "mcrctrl") return kMcrctrl;
    return -1;
}

// Reads one text once: the position and line number are not reset, so each parse needs a new
// object. The text is held as a view and must outlive the parser. Errors travel through expected_
// and error_column_, which mean something only right after a step has returned false.
class Parser {
  public:
    Parser(std::string_view text, const std::string& file_name, TextError* where)
        : text_(text), file_name_(file_name), where_(where) {}

    // Reads every line; each mistake goes to `mistakes`, and the line it is on is left there.
    KeyMapSnapshot parse(std::vector<std::string>* mistakes) {
        KeyMapSnapshot snapshot = empty_snapshot();
        bool seen[SNAPSHOT_CELLS] = {};
        bool options_seen = false;
        // Columns of the first line count from behind the mark, because the line starts there.
        if (text_.starts_with(kByteOrderMark)) next_start_ = kByteOrderMark.size();
        while (next_line()) {
            skip_blanks();
            if (at_end_of_line()) continue;
            std::string word = read_word();
            bool ok;
            if (word == "options") {
                // A second options line is reported at its first word and not read any further.
                ok = !options_seen || expect("one options line", word_column_);
                options_seen = true;
                ok = ok && parse_options(&snapshot);
            } else {
                int cell = cell_from_name(word);
                if (cell < 0)
                    ok = expect("\"options\" or a key (A0 to K5, spare)", word_column_);
                else if (seen[cell])
                    ok = expect("each key only once", word_column_);
                else
                    ok = parse_cell(&snapshot.cells[cell]);
                // A key counts as seen even when its line was wrong, so a second line for it is
                // reported as a repeat.
                if (cell >= 0) seen[cell] = true;
                if (cell >= 0) snapshot.line[cell] = line_number_;
            }
            if (ok) continue;
            // Must come before the push: the empty list is what tells that this is the first
            // mistake, the one `where` is to hold.
            if (where_ && mistakes->empty()) *where_ = {line_number_, error_column_, expected_};
            mistakes->push_back(file_name_ + ":" + std::to_string(line_number_) + ":" +
                                std::to_string(error_column_) + ": expected " + expected_);
        }
        return snapshot;
    }

  private:
    bool next_line() {
        // A start equal to the size still gives a line, an empty one: after a final newline, or
        // for an empty text. The start then moves to size + 1, which ends the loop.
        if (next_start_ > text_.size()) return false;
        line_start_ = next_start_;
        size_t newline = text_.find('\n', line_start_);
        line_end_ = newline == std::string_view::npos ? text_.size() : newline;
        next_start_ = line_end_ + 1;
        if (line_end_ > line_start_ && text_[line_end_ - 1] == '\r') --line_end_;
        pos_ = line_start_;
        ++line_number_;
        return true;
    }

    // Counted from 1 in bytes, so a character beyond ASCII takes up several columns.
    int column() const { return static_cast<int>(pos_ - line_start_) + 1; }
    // A # ends the line for everything but quoted strings: read_quoted tests line_end_ itself, so
    // a # between quotes is content.
    bool at_end_of_line() const { return pos_ >= line_end_ || text_[pos_] == '#'; }
    void skip_blanks() {
        while (pos_ < line_end_ &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r'))
            ++pos_;
    }
    // Gives an empty word at the end of the line, which callers refuse like any other unknown
    // word. word_column_ is overwritten by the next call, so a caller that needs it later keeps a
    // copy.
    std::string read_word() {
        skip_blanks();
        word_column_ = column();
        size_t start = pos_;
        while (pos_ < line_end_ && text_[pos_] != ' ' && text_[pos_] != '\t' &&
               text_[pos_] != '\r' && text_[pos_] != '#')
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // Returns false so that a failing step can note its error and leave in one statement.
    bool expect(const char* what, int at_column) {
        expected_ = what;
        error_column_ = at_column;
        return false;
    }
    // Takes decimal, or hexadecimal after 0x; a leading zero alone does not change the base, so
    // 010 is ten. `value` is written only on success.
    static bool parse_number(const std::string& word, int max, int* value) {
        if (word.empty()) return false;
        int base = 10;
        size_t i = 0;
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            base = 16;
            i = 2;
        }
        long v = 0;
        for (; i < word.size(); ++i) {
            int digit = hex_digit(word[i]);
            if (digit < 0 || digit >= base) return false;
            v = v * base + digit;
            // Testing after each digit keeps v from overflowing however long the word is: with max
            // 255, 2600 stops at 260.
            if (v > max) return false;
        }
        *value = static_cast<int>(v);
        return true;
    }
    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    // Options left out keep the values the snapshot has, those of a new keypad.
    bool parse_options(KeyMapSnapshot* snapshot) {
        // The line is gathered in local values, and the snapshot changes only once all of it has
        // been accepted.
        uint8_t named = snapshot->sysctrl & SYS_NAMED_BITS;
        int other = snapshot->sysctrl & ~SYS_NAMED_BITS;
        int mcr = snapshot->mcrctrl;
        int other_column = 0;
        int seen = 0;  // a bit for each option given
        while (skip_blanks(), !at_end_of_line()) {
            std::string word = read_word();
            int at = word_column_;
            size_t equals = word.find('=');
            std::string name = word.substr(0, equals);
            // A name without = gets an empty value, which both the yes/no test and parse_number
            // refuse.
            std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
            int option = option_index(name);
            if (option < 0)
                return expect("beep=, send-break-code=, beep-nop-key=, sysctrl-other= or mcrctrl=",
                              at);
            if (seen & (1 << option)) return expect("each option only once", at);
            seen |= 1 << option;
            if (option < kSysctrlOther) {
                if (value != "yes" && value != "no")
                    return expect("yes or no after the option's name and =", at);
                uint8_t mask = kNamedOptionBits[option].mask;
                named = static_cast<uint8_t>(value == "yes" ? named | mask : named & ~mask);
            } else if (option == kSysctrlOther) {
                // The named bits are refused here so that two options on one line cannot
                // contradict each other about the same bit.
                if (!parse_number(value, 255, &other) || (other & SYS_NAMED_BITS))
                    return expect("sysctrl-other=N, a number with bits 0 to 2 clear", at);
                other_column = at;
            } else if (!parse_number(value, kFirstMarker - 1, &mcr)) {
                return expect(
                    "mcrctrl=N, a number from 0 to 249 (0xF9); a key map file cannot carry more",
                    at);
            }
        }
        // Checked after the whole line because the parts may come in any order and each can be
        // valid alone: 0xF8 with the named bit 0x02 makes 0xFA, a marker.
        if ((named | other) >= kFirstMarker)
            return expect(
                "sysctrl-other=N that keeps the first option byte below 0xFA; a key map file "
                "cannot carry more",
                other_column);
        snapshot->sysctrl = static_cast<uint8_t>(named | other);
        snapshot->mcrctrl = static_cast<uint8_t>(mcr);
        return true;
    }

    // The gate for content from hex bytes, strings and special codes. In a key map's cell a zero
    // ends the content, and in the image a byte from 0xFA would be read as a marker. The length
    // test comes first, so nothing is written past the last content byte.
    bool store(CellContent* c, int b, int at) {
        if (c->length == MAX_CONTENT) return expect("at most 255 content bytes", at);
        if (b == 0 || b >= kFirstMarker)
            return expect("a content byte from 01 to F9 (others cannot be kept in a key map)", at);
        c->bytes[c->length++] = static_cast<uint8_t>(b);
        return true;
    }

    bool parse_hex_bytes(CellContent* c) {
        while (skip_blanks(), !at_end_of_line()) {
            std::string word = read_word();
            int at = word_column_;
            if (word == "caption") return parse_caption(c);
            // Exactly two digits are required, so 5 and 0x1C are both refused.
            if (word.size() != 2 || hex_digit(word[0]) < 0 || hex_digit(word[1]) < 0)
                return expect("a byte as two hexadecimal digits", at);
            if (!store(c, hex_digit(word[0]) * 16 + hex_digit(word[1]), at)) return false;
        }
        return true;
    }

    // Reads a quoted string, handing each character to `put` as its byte, the letter of the
    // escape that gave it (0 for none) and its column; \r, \d and \l give the content's codes.
    template <typename Put>
    bool read_quoted(Put put) {
        skip_blanks();
        // Reads from the opening quote and leaves pos_ just behind the closing one; what may
        // follow is the caller's matter.
        if (pos_ >= line_end_ || text_[pos_] != '"') return expect("a quoted string", column());
        ++pos_;
        for (;;) {
            int at = column();
            if (pos_ >= line_end_) return expect("the closing quote", at);
            uint8_t ch = static_cast<uint8_t>(text_[pos_++]);
            if (ch == '"') return true;
            if (ch != '\\') {
                // When `put` refuses a character it has already noted the error, so false is just
                // passed on.
                if (!put(ch, 0, at)) return false;
                continue;
            }
            // A backslash at the very end of the line yields a zero, which matches no escape and
            // is reported below.
            char escape = pos_ < line_end_ ? text_[pos_++] : '\0';
            int b;
            switch (escape) {
                case 'r':
                    b = 0x0D;
                    break;
                case 'd':
                    b = DELAY_CODE;
                    break;
                case 'l':
                    b = LAYER_SEP;
                    break;
                case '\\':
                case '"':
                    b = static_cast<uint8_t>(escape);
                    break;
                case 'x': {
                    // Each digit is tested against the end of the line on its own, and pos_ moves
                    // only when both are there. The error points at the backslash.
                    int hi = pos_ < line_end_ ? hex_digit(text_[pos_]) : -1;
                    int lo = pos_ + 1 < line_end_ ? hex_digit(text_[pos_ + 1]) : -1;
                    if (hi < 0 || lo < 0) return expect("two hexadecimal digits after \\x", at);
                    pos_ += 2;
                    b = hi * 16 + lo;
                    break;
                }
                default:
                    return expect("\\r, \\d, \\l, \\\\, \\\" or \\xNN", at);
            }
            if (!put(b, escape, at)) return false;
        }
    }

    bool parse_string(CellContent* c) {
        return read_quoted([this, c](int b, char escape, int at) {
            // The range holds for characters typed as they are; an escape may give other bytes,
            // and store decides about those.
            if (!escape && (b < 0x20 || b >= 0x7F))
                return expect("a printable ASCII character or an escape", at);
            return store(c, b, at);
        });
    }

    // caption "TEXT": the content's string syntax, for text a person reads; \l breaks it between
    // layers. Characters beyond ASCII stand as they are or as their UTF-8 bytes in \xNN.
    bool parse_caption(CellContent* c) {
        skip_blanks();
        // Kept for the UTF-8 check, which can judge the text only once it is complete and then
        // points at its start.
        int start = column();
        std::string caption;
        bool ok = read_quoted([this, &caption](int b, char escape, int at) {
            if (escape == 'r' || escape == 'd')
                return expect("\\l, \\\\, \\\" or \\xNN in a caption (it holds text, not keys)",
                              at);
            if (escape == 'l') b = '\n';
            // Bytes from 0x80 pass one at a time. A zero is refused here, so the string has no
            // early end when it is copied below.
            if ((b < 0x20 && b != '\n') || b == 0x7F)
                return expect("a printable character in a caption", at);
            // The extra one is the terminating zero, so the copy with its zero fits in
            // CAPTION_SIZE bytes.
            if (caption.size() + 1 >= CAPTION_SIZE)
                return expect("a caption of at most 80 bytes", at);
            caption += static_cast<char>(b);
            return true;
        });
        if (!ok) return false;
        if (!is_utf8(caption)) return expect("a caption in UTF-8", start);
        memcpy(c->caption, caption.c_str(), caption.size() + 1);
        // A caption is the last thing on a line, whichever form it follows.
        return expect_end_of_line();
    }

    // The end of a key's line, or its caption there.
    bool parse_end_of_cell(CellContent* c) {
        skip_blanks();
        if (at_end_of_line()) return true;
        // Taken before the word is read, so the error points at the start of the unexpected text.
        int at = column();
        if (read_word() == "caption") return parse_caption(c);
        return expect("caption \"TEXT\" or the end of the line", at);
    }

    bool expect_end_of_line() {
        skip_blanks();
        if (!at_end_of_line()) return expect("the end of the line", column());
        return true;
    }

    // Picks the reader by the form word. The kind is set before the content is read, so a wrong
    // line can leave a partly filled cell; parse_keymap_text drops the whole snapshot in that
    // case.
    bool parse_cell(CellContent* c) {
        *c = {};
        std::string form = read_word();
        int at = word_column_;
        if (form == "scan") {
            c->attr = SCAN_CODE;
            return parse_hex_bytes(c);
        }
        if (form == "ascii") {
            c->attr = ASCII_CODE;
            return parse_string(c) && parse_end_of_cell(c);
        }
        if (form == "special") {
            c->attr = SPECIAL_CODE;
            // Reading the code moves word_column_ to it, so the error points at the code and not
            // at the word special.
            int code = special_code(read_word());
            if (code < 0) return expect("Caps, Num, Scroll or M1 to M15", word_column_);
            store(c, code, at);
            return parse_end_of_cell(c);
        }
        if (form == "kind") {
            int kind;
            // The kind is an operand in the image, so it has the same upper bound as a content
            // byte.
            if (!parse_number(read_word(), kFirstMarker - 1, &kind))
                return expect("a kind from 0 to 249", word_column_);
            c->attr = static_cast<uint8_t>(kind);
            return parse_hex_bytes(c);
        }
        return expect("scan, ascii, special or kind", at);
    }

    std::string_view text_;
    std::string file_name_;
    // May be null when the caller wants only the messages.
    TextError* where_;
    // Offsets into text_, not into the line. next_line sets them together, and pos_ then moves
    // from line_start_ up to line_end_ at most.
    size_t next_start_ = 0, line_start_ = 0, line_end_ = 0, pos_ = 0;
    int line_number_ = 0;
    int word_column_ = 1;
    int error_column_ = 1;
    std::string expected_;
};

}  // namespace

std::string describe_cell(const CellContent& c) {
    std::string caption = c.caption[0] ? std::string(" caption ") + quoted_caption(c.caption) : "";
    std::string text;
    if (c.attr == SCAN_CODE) {
        // The caption has to stand before the labels: they follow a #, where the parser stops
        // reading.
        text = "scan" + hex_bytes(c) + caption;
        if (c.length > 0) {
            text += "  #";
            for (int i = 0; i < c.length; ++i) text += std::string(" ") + HostScan_Asc[c.bytes[i]];
        }
        return text;
    }
    if (c.attr == ASCII_CODE) {
        text = "ascii " + quoted_ascii(c);
    } else if (c.attr == SPECIAL_CODE && c.length == 1 && !special_name(c.bytes[0]).empty()) {
        text = "special " + special_name(c.bytes[0]);
    } else {
        text = "kind " + std::to_string(c.attr) + hex_bytes(c);
    }
    return text + caption;
}

std::string format_keymap_text(const KeyMapSnapshot& snapshot) {
    std::string text =
        "# vrn718 key map: the options, then one line per key with content, in keypad order,\n"
        "# the spare cell (every key number without a key) last.\n";
    text += "options";
    for (const NamedOptionBit& bit : kNamedOptionBits)
        text += std::string(" ") + bit.name + "=" + (snapshot.sysctrl & bit.mask ? "yes" : "no");
    // Bits without a name are written as a number so that they survive the round trip: 0x0B shows
    // two named bits as yes and leaves 0x08 here.
    text += " sysctrl-other=0x" + hex_byte(snapshot.sysctrl & ~SYS_NAMED_BITS & 0xFF);
    text += " mcrctrl=0x" + hex_byte(snapshot.mcrctrl) + "\n";
    for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell) {
        const CellContent& c = snapshot.cells[cell];
        // Cells without kind, content and caption get no line; on reading, a cell without a line
        // stays as empty_snapshot made it.
        if (c.attr != NO_DEFINE || c.length > 0 || c.caption[0])
            text += cell_name(cell) + " " + describe_cell(c) + "\n";
    }
    return text;
}

bool parse_keymap_text(std::string_view text, const std::string& file_name,
                       KeyMapSnapshot* snapshot, std::string* error, TextError* where) {
    std::vector<std::string> mistakes;
    // Parsed into a separate snapshot, so a mistake on the last line still leaves the caller's map
    // untouched.
    KeyMapSnapshot parsed = Parser(text, file_name, where).parse(&mistakes);
    if (!mistakes.empty()) {
        *error = mistakes.front();
        return false;
    }
    *snapshot = parsed;
    return true;
}

std::vector<std::string> keymap_text_mistakes(std::string_view text, const std::string& file_name) {
    std::vector<std::string> mistakes;
    // The snapshot is dropped and no `where` is needed, since each message carries its own line
    // and column.
    Parser(text, file_name, nullptr).parse(&mistakes);
    return mistakes;
}
