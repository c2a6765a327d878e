// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminfo_strings.h"

namespace {

using platform::KeyDecoder;
using platform::KeyEvent;
using platform::MouseClick;

// A key as the console reads it: its DOS bytes; a click as -1 (or -2 for a double click) and its
// cell.
std::vector<int> form_of(const KeyEvent& key) {
    if (key.mouse != MouseClick::kNone)
        return {key.mouse == MouseClick::kClick ? -1 : -2, key.mouse_x, key.mouse_y};
    // A key with no DOS bytes gives an empty list, which still counts as one entry among the
    // forms.
    return {key.dos, key.dos + key.dos_length};
}

// Everything the decoder makes of `bytes`, fed as the terminal front end feeds it: in pieces of
// `piece` bytes, and once all is in and a sequence still waits, as the Esc time-out does.
std::vector<KeyEvent> decode_all(KeyDecoder& decoder, const std::string& bytes,
                                 size_t piece = 1000) {
    std::vector<KeyEvent> keys;
    std::vector<uint8_t> input;
    size_t fed = 0;
    for (;;) {
        // Bytes left in `input` after the last piece still have to be decoded, so both conditions
        // are needed.
        if (input.empty() && fed == bytes.size()) return keys;
        bool more = fed < bytes.size();
        // While pieces are left, one goes in on each round even if `input` is not empty. That is
        // how a waiting sequence gets its next byte when `piece` is 1.
        if (input.empty() || more) {
            size_t n = std::min(piece, bytes.size() - fed);
            input.insert(input.end(), bytes.begin() + static_cast<long>(fed),
                         bytes.begin() + static_cast<long>(fed + n));
            fed += n;
        }
        KeyDecoder::Decoded d = decoder.decode(input, true);
        if (d.result == KeyDecoder::Result::kNeedMore) {
            // An incomplete sequence first waits for the rest of the string. Once that is used up,
            // the call with false forces a decision: a lone 1b becomes Esc there.
            if (fed < bytes.size()) continue;
            d = decoder.decode(input, false);
            EXPECT_NE(d.result, KeyDecoder::Result::kNeedMore);
        }
        // The loop ends by emptying `input`, so a decision has to use up at least one byte, even
        // when it drops a sequence and yields no key.
        EXPECT_GT(d.used, 0);
        input.erase(input.begin(), input.begin() + d.used);
        if (d.result == KeyDecoder::Result::kKey) keys.push_back(d.key);
    }
}

std::vector<std::vector<int>> forms(const std::vector<KeyEvent>& keys) {
    std::vector<std::vector<int>> result;
    result.reserve(keys.size());
    for (const KeyEvent& k : keys) result.push_back(form_of(k));
    return result;
}

std::vector<int> set1_of(const KeyEvent& key) {
    return {key.set1, key.set1 + key.set1_length};
}

using Forms = std::vector<std::vector<int>>;

struct Case {
    const char* what;
    std::string bytes;
    Forms keys;
};

void check_cases(const std::vector<Case>& cases, bool utf8 = true) {
    for (const Case& c : cases) {
        KeyDecoder decoder(utf8);
        EXPECT_EQ(forms(decode_all(decoder, c.bytes)), c.keys) << c.what;
        // The same bytes arriving one at a time make the same keys.
        KeyDecoder bytewise(utf8);
        EXPECT_EQ(forms(decode_all(bytewise, c.bytes, 1)), c.keys) << c.what << " (byte by byte)";
    }
}

TEST(KeyDecoder, CharactersAndAlt) {
    // A pair that starts with 0 is an extended key: Alt+X is 0, then 45, the scan code of X.
    // Strings such as "\x1b" "1" are split because a hex escape takes in every hex digit that
    // follows it. The NUL case gives its length because a plain C string would end at once.
    check_cases({
        {"letters", "ab", {{'a'}, {'b'}}},
        {"Enter, Tab, Backspace", "\r\t\x08", {{0x0D}, {0x09}, {0x08}}},
        {"DEL is Backspace", "\x7f", {{0x08}}},
        {"Ctrl+Z and Ctrl+Y", "\x1a\x19", {{0x1A}, {0x19}}},
        {"Esc alone", "\x1b", {{0x1B}}},
        {"Esc before Esc", "\x1b\x1b", {{0x1B}, {0x1B}}},
        {"Alt+X", "\x1bx", {{0, 45}}},
        {"Alt+Shift+L", "\x1bL", {{0, 38}}},
        {"Alt+O with nothing after it", "\x1bO", {{0, 24}}},
        {"Esc before a digit is Esc, then the digit",
         "\x1b"
         "1",
         {{0x1B}, {'1'}}},
        {"e acute", "\xc3\xa9", {{0x82}}},
        {"a double line", "\xe2\x95\x90", {{0xCD}}},
        {"the euro sign has no glyph",
         "\xe2\x82\xac"
         "a",
         {{'a'}}},
        {"the glyph of a control code acts as nothing", "\xe2\x86\x90", {}},
        {"a NUL", std::string("\0a", 2), {{'a'}}},
        {"UTF-8 cut short", "\xc3", {}},
    });
    // With UTF-8 off, 0xEE is 0x80 + 0x6E, an 'n' with the top bit set, so it gives Alt+N (49).
    // With UTF-8 on, the same byte would start a longer character.
    check_cases({{"the meta bit is Alt", "\xee", {{0, 49}}}}, false);
}

TEST(KeyDecoder, CursorAndEditingKeysOfEveryTerminal) {
    // Different sequences for one key must end in the same code: Home is 71 whether it comes as 1b
    // [1~, 1b [H, 1b OH or 1b [7~. F1 to F10 run from 59 to 68, but F11 and F12 are 133 and 134.
    check_cases({
        {"ASCII editor typing with VT220 Home and End (xterm, PuTTY)",
         "abc\x1b[1~X\x1b[4~Y",
         {{'a'}, {'b'}, {'c'}, {0, 71}, {'X'}, {0, 79}, {'Y'}}},
        {"arrows, normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {{0, 72}, {0, 80}, {0, 77}, {0, 75}}},
        {"arrows, application mode",
         "\x1bOA\x1bOB\x1bOC\x1bOD",
         {{0, 72}, {0, 80}, {0, 77}, {0, 75}}},
        {"xterm Home and End", "\x1b[H\x1b[F\x1bOH\x1bOF", {{0, 71}, {0, 79}, {0, 71}, {0, 79}}},
        {"rxvt Home and End", "\x1b[7~\x1b[8~", {{0, 71}, {0, 79}}},
        {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {{0, 82}, {0, 83}, {0, 73}, {0, 81}}},
        {"F1 to F4, xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0, 59}, {0, 60}, {0, 61}, {0, 62}}},
        {"F1 and F5, Linux console", "\x1b[[A\x1b[[E", {{0, 59}, {0, 63}}},
        {"F1 and F5, PuTTY and rxvt", "\x1b[11~\x1b[15~", {{0, 59}, {0, 63}}},
        {"F10 F11 F12", "\x1b[21~\x1b[23~\x1b[24~", {{0, 68}, {0, 133}, {0, 134}}},
    });
}

TEST(KeyDecoder, ModifiedKeysGiveThePcsExtendedCodes) {
    // The number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4. So 1b [1;6D has 6 - 1 =
    // 5, Ctrl and Shift, and Ctrl decides the code: 0x73. rxvt marks the modifier in the last byte
    // instead: ^ for Ctrl, $ for Shift, or a small letter for an arrow.
    check_cases({
        {"Ctrl+Left, Ctrl+Right (xterm, tmux)", "\x1b[1;5D\x1b[1;5C", {{0, 0x73}, {0, 0x74}}},
        {"Ctrl+Home, Ctrl+End", "\x1b[1;5H\x1b[1;5F", {{0, 0x77}, {0, 0x75}}},
        {"Ctrl+Up, Ctrl+Down", "\x1b[1;5A\x1b[1;5B", {{0, 0x8D}, {0, 0x91}}},
        {"Ctrl+PgUp, Ctrl+Del", "\x1b[5;5~\x1b[3;5~", {{0, 0x84}, {0, 0x93}}},
        {"Alt+Up, Alt+Del", "\x1b[1;3A\x1b[3;3~", {{0, 0x98}, {0, 0xA3}}},
        {"Shift+arrow is the arrow", "\x1b[1;2D", {{0, 75}}},
        {"Ctrl+Shift+Left is Ctrl+Left", "\x1b[1;6D", {{0, 0x73}}},
        {"Shift+Tab", "\x1b[Z", {{0, 0x0F}}},
        {"F13 of xterm is Shift+F1", "\x1b[1;2P", {{0, 84}}},
        {"Ctrl+F5, Alt+F12", "\x1b[15;5~\x1b[24;3~", {{0, 98}, {0, 140}}},
        {"F13 of the Linux console is Shift+F3", "\x1b[25~", {{0, 86}}},
        {"rxvt Ctrl+Left, Shift+Up", "\x1bOd\x1b[a", {{0, 0x73}, {0, 72}}},
        {"rxvt Ctrl+Ins, Shift+Home", "\x1b[2^\x1b[7$", {{0, 0x92}, {0, 71}}},
        {"Esc before a sequence is Alt", "\x1b\x1b[D", {{0, 0x9B}}},
    });
}

TEST(KeyDecoder, TheKeypadAsWithNumLockOn) {
    check_cases({
        {"keypad 1, 2, Enter in application mode", "\x1bOq\x1bOr\x1bOM", {{'1'}, {'2'}, {0x0D}}},
        {"keypad 0 and 9", "\x1bOp\x1bOy", {{'0'}, {'9'}}},
        {"keypad . + - * /", "\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo", {{'.'}, {'+'}, {'-'}, {'*'}, {'/'}}},
        {"keypad + as PuTTY sends it", "\x1bOl", {{'+'}}},
        {"keypad 5 without Num Lock", "\x1b[E\x1b[G", {{'5'}, {'5'}}},
    });
    // The DOS bytes cannot tell the keypad's 1 from the one in the top row, but the scan codes
    // can: 0x4F is the keypad key. A capture holds make codes, then break codes with bit 7 set,
    // and a modifier encloses its key: Ctrl+Left is 1D, E0 4B, E0 CB, 9D.
    KeyDecoder decoder(true);
    struct {
        std::string bytes;
        std::vector<int> set1;
    } captures[] = {
        {"\x1bOj", {0x37, 0xB7}},
        {"\x1bOM", {0xE0, 0x1C, 0xE0, 0x9C}},
        {"\x1bOo", {0xE0, 0x35, 0xE0, 0xB5}},
        {"\x1bOq", {0x4F, 0xCF}},
        {"\x1b[1;5D", {0x1D, 0xE0, 0x4B, 0xE0, 0xCB, 0x9D}},
        {"\x1b[Z", {0x2A, 0x0F, 0x8F, 0xAA}},
        {"\x1b[1;3A", {0x38, 0xE0, 0x48, 0xE0, 0xC8, 0xB8}},
    };
    for (const auto& c : captures) {
        std::vector<KeyEvent> keys = decode_all(decoder, c.bytes);
        // ASSERT stops the test here, because keys[0] must not be read from an empty list.
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(set1_of(keys[0]), c.set1);
    }
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    // The letters around a sequence show where the decoder stopped: had it given up early, the
    // rest of the sequence would turn up as typed characters. A control code inside a sequence
    // ends it and still acts, so 1b [1 01 leaves 0x01. Esc [ alone gives nothing, unlike Esc O,
    // which is Alt+O.
    check_cases({
        {"an unknown VT220 key", "a\x1b[99~b", {{'a'}, {'b'}}},
        {"an unknown final byte", "\x1b[1;5Xz", {{'z'}}},
        {"an unknown SS3 key", "\x1bOXz", {{'z'}}},
        {"an answer to a query", "\x1b[?1;2c", {}},
        {"focus in and out", "\x1b[I\x1b[O", {}},
        {"a sequence broken by a control code", "\x1b[1\x01", {{0x01}}},
        {"a sequence that never ends", "\x1b[" + std::string(300, '1'), {}},
        {"Esc [ with nothing after it", "\x1b[", {}},
    });
}

TEST(KeyDecoder, PasteMouseAndTheTerminalsOwnNames) {
    // Inside a paste a line feed becomes Enter (0x0D), while Ctrl+Z and Esc vanish so that pasted
    // text cannot give commands. A press and its release make one click. X10 adds 32 to each
    // number: in " !%" the space is button 0, '!' (33) is column 1 and '%' (37) is row 5; '#' (35)
    // is 3, the release.
    check_cases({
        {"bracketed paste",
         "\x1b[200~hi\nyo\x1b[201~x",
         {{'h'}, {'i'}, {0x0D}, {'y'}, {'o'}, {'x'}}},
        {"control codes in a paste do not act",
         "\x1b[200~a\x1a\x1b"
         "b\x1b[201~",
         {{'a'}, {'b'}}},
        {"a left click, SGR", "\x1b[<0;20;5M\x1b[<0;20;5m", {{-1, 20, 5}}},
        {"other buttons, the wheel, motion", "\x1b[<2;1;1M\x1b[<64;1;1M\x1b[<32;1;1M", {}},
        {"a left click, X10", "\x1b[M !%\x1b[M#!%", {{-1, 1, 5}}},
    });
    // Esc Tab has two readings. A name handed to the decoder wins and makes it Shift+Tab (0x0F);
    // with no names it is Alt+Tab (0xA5).
    std::vector<platform::TerminalSequence> named = {
        {"\x1b\t", platform::PcKey::kTab, platform::kModShift}};
    KeyDecoder with_names(true, named);
    EXPECT_EQ(forms(decode_all(with_names, "\x1b\t\x1bx")), (Forms{{0, 0x0F}, {0, 45}}));
    KeyDecoder without(true);
    EXPECT_EQ(forms(decode_all(without, "\x1b\t\x1bOQ")), (Forms{{0, 0xA5}, {0, 60}}));
}

// The rows of a terminal description installed here (ncurses-base, ncurses-term).
std::vector<platform::TerminalSequence> sequences_of(const char* term) {
    int error = 0;
    EXPECT_EQ(setupterm(term, 1, &error), OK) << term;
    std::vector<platform::TerminalSequence> sequences =
        platform::terminal_sequences(platform::terminfo_strings_of(platform::key_string_names()));
    del_curterm(cur_term);
    return sequences;
}

// The codes expected here are those the tests above expect without terminfo, so loading a
// terminal's own names must not change what these keys mean.
TEST(KeyDecoder, NamesFromTerminfo) {
    struct {
        const char* term;
        std::string bytes;
        Forms keys;
    } cases[] = {
        {"xterm", "\x1bOH\x1b[1;5D\x1bOM", {{0, 71}, {0, 0x73}, {0x0D}}},
        {"linux", "\x1b[[A\x1b[G", {{0, 59}, {'5'}}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder(true, sequences_of(c.term));
        EXPECT_EQ(forms(decode_all(decoder, c.bytes)), c.keys) << c.term;
    }
}

// The decoder reads a description as plain key strings by name, whoever filled them in: only
// the names it reads, only strings that begin with Esc, F13 and up only where they carry a
// parameter, and the Linux console known by its F1.
TEST(KeyDecoder, KeyStringsByName) {
    struct {
        const char* what;
        platform::KeyStrings strings;
        std::string bytes;
        Forms keys;
    } cases[] = {
        {"Ctrl+Left by kLFT5", {{"kLFT5", "\x1b[9;5y"}}, "\x1b[9;5y", {{0, 0x73}}},
        {"Shift+F1 by kf13 with a parameter", {{"kf13", "\x1b[9;9z"}}, "\x1b[9;9z", {{0, 84}}},
        {"kf14 without a parameter", {{"kf14", "\x1b[9z"}}, "\x1b[9z", {}},
        {"a name the decoder does not read", {{"kfoo", "\x1b[9;9z"}}, "\x1b[9;9z", {}},
        {"a string without Esc", {{"kcuu1", "k"}}, "k", {{'k'}}},
        // The Linux console's kcbt is Esc Tab, which it sends for Alt+Tab.
        {"the Linux console by its F1",
         {{"kf1", "\x1b[[A"}, {"kcbt", "\x1b\t"}},
         "\x1b\t",
         {{0, 0xA5}}},
        {"another terminal's F1", {{"kf1", "\x1bOP"}, {"kcbt", "\x1b\t"}}, "\x1b\t", {{0, 0x0F}}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder(true, platform::terminal_sequences(c.strings));
        EXPECT_EQ(forms(decode_all(decoder, c.bytes)), c.keys) << c.what;
    }
}

// One rule for every sequence the decoder knows, terminfo's included: Esc before a whole key is
// that key with Alt (urxvt and pterm send Alt+Right as 1b 1b 5b 43 and 1b 1b 4f 43).
TEST(KeyDecoder, EscBeforeAWholeKeyIsThatKeyWithAlt) {
    // Only the last Esc before a sequence counts as Alt: 1b 1b 1b [A is Esc, then Alt+Up (0x98).
    // Alt also outranks Ctrl, so rxvt's Ctrl+Left with Esc before it is Alt+Left (0x9B). Single
    // characters keep the Esc apart, except Tab and those that already make an Alt key.
    check_cases({
        {"Alt+Right, urxvt", "\x1b\x1b[C", {{0, 0x9D}}},
        {"Alt+Right, pterm", "\x1b\x1bOC", {{0, 0x9D}}},
        {"Alt+F1, Alt+Del, Alt+Home",
         "\x1b\x1bOP\x1b\x1b[3~\x1b\x1b[7~",
         {{0, 104}, {0, 0xA3}, {0, 0x97}}},
        {"Alt+Ctrl+Left from rxvt's own Ctrl row", "\x1b\x1bOd", {{0, 0x9B}}},
        {"Alt+Tab", "\x1b\t", {{0, 0xA5}}},
        {"Alt with the keypad's operators and Enter",
         "\x1b\x1bOm\x1b\x1bOj\x1b\x1bOo\x1b\x1bOk\x1b\x1bOM",
         {{0, 0x4A}, {0, 0x37}, {0, 0xA4}, {0, 0x4E}, {0, 0xA6}}},
        {"Esc before Alt+X is Esc, then Alt+X", "\x1b\x1bx", {{0x1B}, {0, 45}}},
        {"Esc before Enter is Esc, then Enter", "\x1b\r", {{0x1B}, {0x0D}}},
        {"a run of Escs before a key", "\x1b\x1b\x1b[A", {{0x1B}, {0, 0x98}}},
        {"Esc goes with a sequence that is dropped", "\x1b\x1b[99~a", {{'a'}}},
        {"Esc before a click", "\x1b\x1b[<0;3;4M", {{-1, 3, 4}}},
    });
    // The same rule has to hold when the sequence after Esc is also named by the terminal's
    // description.
    struct {
        const char* term;
        std::string bytes;
    } named[] = {
        {"rxvt-unicode", "\x1b\x1b[C"},  // urxvt's kcuf1
        {"xterm", "\x1b\x1bOC"},         // pterm under TERM=xterm, whose kcuf1 is SS3 C
    };
    for (const auto& n : named) {
        KeyDecoder decoder(true, sequences_of(n.term));
        std::vector<KeyEvent> keys = decode_all(decoder, n.bytes);
        EXPECT_EQ(forms(keys), (Forms{{0, 0x9D}})) << n.term;
        // A raw capture records Alt, then the extended Right.
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(set1_of(keys[0]), (std::vector<int>{0x38, 0xE0, 0x4D, 0xE0, 0xCD, 0xB8}));
    }
}

// xterm's defaults in a UTF-8 locale send Alt+n as the character 0x80 + 'n' (c3 ae): the key
// carries the character (CP437 0x8C) for the editors and Alt+N for a reader that takes no text.
TEST(KeyDecoder, MetaAsBitSevenInUtf8CarriesBothReadings) {
    // A meta_scan of 0 means there is no Alt reading. c3 98 is U+00D8, 0x80 + 'X': it has no
    // glyph, yet the key must still arrive with empty DOS bytes and scan code 45. c2 b0 is 0x80 +
    // '0', no letter, so only the character remains.
    struct {
        const char* what;
        std::string bytes;
        std::vector<int> dos;
        int meta_scan;
    } cases[] = {
        {"Alt+n", "\xc3\xae", {0x8C}, 49},
        {"Alt+a", "\xc3\xa1", {0xA0}, 30},
        {"Alt+X, whose character has no glyph", "\xc3\x98", {}, 45},
        {"a character that is no letter with Meta", "\xc2\xb0", {0xF8}, 0},
        {"a character above Latin-1", "\xe2\x95\x90", {0xCD}, 0},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder(true);
        std::vector<KeyEvent> keys = decode_all(decoder, c.bytes);
        ASSERT_EQ(keys.size(), 1u) << c.what;
        EXPECT_EQ(form_of(keys[0]), c.dos) << c.what;
        EXPECT_EQ(keys[0].meta_scan, c.meta_scan) << c.what;
        if (c.meta_scan) {
            // The Alt reading also decides the raw capture: c3 ae must record the same scan codes
            // as a real Alt+N, built here from 49.
            KeyEvent alt = platform::key_for_extended(static_cast<uint8_t>(c.meta_scan));
            EXPECT_EQ(set1_of(keys[0]), set1_of(alt)) << c.what;
        } else {
            // Without an Alt reading no key is known for the character, so a capture gets nothing.
            EXPECT_TRUE(set1_of(keys[0]).empty()) << c.what;
        }
    }
}

// Where SS3 P to S can only be the VT100 keypad's PF1 to PF4 (PuTTY, the Linux console), they are
// Num Lock / * -; a keypad Enter that sends LF (alacritty) is Enter.
TEST(KeyDecoder, TheKeypadLayoutOfTheTerminalInUse) {
    // pterm's application keypad: 1 2 + - * / . Enter 0.
    const std::string pterm_keypad = "\x1bOq\x1bOr\x1bOl\x1bOS\x1bOR\x1bOQ\x1bOn\x1bOM\x1bOp";
    // 1b OS, OR and OQ stand for - * / here, though the xterm cases above read the same bytes as
    // F4, F3 and F2.
    const Forms typed = {{'1'}, {'2'}, {'+'}, {'-'}, {'*'}, {'/'}, {'.'}, {0x0D}, {'0'}};
    // The terminal's reply to a query about what it is. It arrives among the keys, yields none
    // itself and changes how later bytes are read.
    const std::string putty_answer = "\x1b[>0;136;0c";
    // An answer counts only from where it stands in the input: the line feed before alacritty's is
    // 0x0A and the one after it 0x0D. It also outranks terminfo, as with vt100, where SS3 l is
    // named F8 but becomes '+' after the answer.
    struct {
        const char* what;
        const char* term;
        std::string bytes;
        Forms keys;
    } cases[] = {
        {"pterm under TERM=xterm, once it has answered", "xterm", putty_answer + pterm_keypad,
         typed},
        {"TERM=putty", "putty", pterm_keypad, typed},
        {"pterm under TERM=vt100, whose F8 is SS3 l", "vt100", putty_answer + pterm_keypad, typed},
        {"the Linux console", "linux", "\x1bOQ\x1bOR\x1bOS\x1b[[B", {{'/'}, {'*'}, {'-'}, {0, 60}}},
        {"xterm: SS3 Q is F2", "xterm", "\x1b[>41;379;0c\x1bOQ\x1bOo", {{0, 60}, {'/'}}},
        {"pterm before its answer: TERM=xterm says F2", "xterm", "\x1bOQ", {{0, 60}}},
        {"alacritty's keypad Enter", "xterm", "\n\x1b[>0;1100;1c\n", {{0x0A}, {0x0D}}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder(true, sequences_of(c.term));
        EXPECT_EQ(forms(decode_all(decoder, c.bytes)), c.keys) << c.what;
        // Here the answer itself comes in pieces too, and must still be recognised before the
        // keypad keys.
        KeyDecoder bytewise(true, sequences_of(c.term));
        EXPECT_EQ(forms(decode_all(bytewise, c.bytes, 1)), c.keys) << c.what << " (byte by byte)";
    }
    // What a raw capture records: Num Lock (PF1) of pterm and the console, the console's Alt+Tab
    // (Esc Tab, which its terminfo entry calls Shift+Tab), keypad - and Enter.
    struct {
        const char* term;
        std::string bytes;
        std::vector<int> set1;
    } captures[] = {
        {"linux", "\x1bOP", {0x45, 0xC5}},
        {"xterm", putty_answer + "\x1bOP", {0x45, 0xC5}},
        {"linux", "\x1b\t", {0x38, 0x0F, 0x8F, 0xB8}},
        {"putty", "\x1bOS", {0x4A, 0xCA}},
        {"xterm", "\x1b[>0;1100;1c\n", {0xE0, 0x1C, 0xE0, 0x9C}},
    };
    // Scan codes show which reading was chosen: Esc Tab on the console has 0x38 (Alt) around the
    // Tab, not 0x2A (Shift).
    for (const auto& c : captures) {
        KeyDecoder decoder(true, sequences_of(c.term));
        std::vector<KeyEvent> keys = decode_all(decoder, c.bytes);
        ASSERT_EQ(keys.size(), 1u) << c.term;
        EXPECT_EQ(set1_of(keys[0]), c.set1) << c.term;
    }
    // Num Lock is no key the console reads; Alt+Tab reads as the PC's 0 0xA5.
    KeyDecoder console(true, sequences_of("linux"));
    // Num Lock does come out as a key, but without DOS bytes, hence the empty first form.
    EXPECT_EQ(forms(decode_all(console, "\x1bOP\x1b\t")), (Forms{{}, {0, 0xA5}}));
}

}  // namespace
