// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "files/keymap_text.h"
#include "support/snapshot_helpers.h"

namespace {

// Checks the text form of a key map in both directions: format_keymap_text writes a snapshot as
// lines, and parse_keymap_text reads such lines back into one. A sample map full of odd cells goes
// through both, and its lines are also compared with their exact wording. Other tests parse
// handwritten text and look into the cells by key name. The last two cover mistakes, which are
// reported as file, line and column, either as a full list or as the error of a failed parse.
KeyMapSnapshot sample() {
    KeyMapSnapshot s = empty_snapshot();
    // Bits 0 and 2 are the two named options and bit 7 has no name. Bit 1 is clear, so the text
    // says send-break-code=no and carries the rest as sysctrl-other=0x80.
    s.sysctrl = 0x85;  // beep, beep-nop-key and an unnamed bit
    s.mcrctrl = 0x0B;
    set_cell(&s, "A0", SCAN_CODE, {0xE0, 0x75, 0x1C, 0xE0, 0x88});
    set_cell(&s, "B2", ASCII_CODE, {'H', 'i', '"', '\\', 0x0D, DELAY_CODE, LAYER_SEP, 0x81, 0x07});
    set_cell(&s, "C0", SPECIAL_CODE, {NUM_LOCK_CODE});
    set_cell(&s, "D0", SPECIAL_CODE, {15});
    set_cell(&s, "E0", SPECIAL_CODE, {0x41});        // not a named code
    set_cell(&s, "F0", SPECIAL_CODE, {0x58, 0x41});  // more than one byte
    set_cell(&s, "G0", SCAN_CODE, {});               // a kind with no content
    set_cell(&s, "H0", ASCII_CODE, {});
    set_cell(&s, "I0", 9, {0x01, 0xF9});    // a kind outside 0 to 3
    set_cell(&s, "J0", NO_DEFINE, {0x41});  // no kind, yet a content
    set_cell(&s, "K5", ASCII_CODE, {'k'});
    // 255 bytes is the longest content the text form takes; one more is an error, as the last case
    // of the error table shows.
    set_cell(&s, "spare", ASCII_CODE, std::vector<uint8_t>(255, 'z'));
    return s;
}

TEST(KeymapText, RoundTripsEveryKindAndOddity) {
    KeyMapSnapshot original = sample();
    std::string text = format_keymap_text(original);
    // Parsing starts from an empty snapshot, so whatever equals the original afterwards has gone
    // through the text.
    KeyMapSnapshot parsed = empty_snapshot();
    std::string error;
    ASSERT_TRUE(parse_keymap_text(text, "map.txt", &parsed, &error)) << error << "\n" << text;
    EXPECT_TRUE(same_snapshot(parsed, original)) << text;
}

TEST(KeymapText, ReadsAsAReviewerWouldWriteIt) {
    // The key lines looked for begin and end with a line break, so that a match is a whole line
    // and not part of a longer one. Content that has no wording of its own falls back to the
    // number of its kind and hexadecimal bytes: a special key holding 0x41 becomes "kind 1 41",
    // whereas 15 has the name M15.
    std::string text = format_keymap_text(sample());
    for (const char* line : {
             // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split to fit
             "options beep=yes send-break-code=no beep-nop-key=yes sysctrl-other=0x80 "
             "mcrctrl=0x0B\n",
             "\nA0 scan E0 75 1C E0 88  # 0E0 UpA (A) 0E0 Prt\n",
             "\nB2 ascii \"Hi\\\"\\\\\\r\\d\\l\\x81\\x07\"\n",
             "\nC0 special Num\n",
             "\nD0 special M15\n",
             "\nE0 kind 1 41\n",
             "\nG0 scan\n",
             "\nH0 ascii \"\"\n",
             "\nI0 kind 9 01 F9\n",
             "\nJ0 kind 0 41\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    // Grid order, the spare cell last.
    EXPECT_LT(text.find("\nJ0 "), text.find("\nB2 "));
    // Row 0 is finished before row 2 starts, which is why J0 precedes B2 above; an order by
    // columns would put B2 first.
    EXPECT_LT(text.find("\nB2 "), text.find("\nK5 "));
    EXPECT_LT(text.find("\nK5 "), text.find("\nspare "));
    EXPECT_EQ(text.find("\nA1 "), std::string::npos);  // keys without content have no line
}

// A caption ends a key line of any kind; it comes back as it was, its layers broken by \l and
// UTF-8 as it stands.
TEST(KeymapText, CaptionsEndAKeyLineAndRoundTrip) {
    // The D0 caption mixes both spellings: é is written as two \x escapes and the euro sign as raw
    // UTF-8 bytes. Both end up as plain bytes in the cell, and formatting writes both raw. D0 also
    // has no content, so its caption alone must keep the line alive.
    const char* text =
        "A0 ascii \"PLU 1001\\r\" caption \"Coffee\"\n"
        "B0 scan 1C caption \"Scan \\\"A\\\"\"  # (A)\n"
        "C0 special Num caption \"Num\\lLock\"\n"
        "D0 kind 0 caption \"Caf\\xC3\\xA9 \xE2\x82\xAC\"\n"
        "E0 ascii \"x\"\n";
    KeyMapSnapshot parsed = empty_snapshot();
    std::string error;
    ASSERT_TRUE(parse_keymap_text(text, "t", &parsed, &error)) << error;
    auto caption = [&parsed](const char* key) {
        return std::string(parsed.cells[cell_from_name(key)].caption);
    };
    EXPECT_EQ(caption("A0"), "Coffee");
    EXPECT_EQ(caption("B0"), "Scan \"A\"");
    // A layer break in a caption is kept as a newline, unlike the one in a key's content, which is
    // kept as LAYER_SEP.
    EXPECT_EQ(caption("C0"), "Num\nLock");
    EXPECT_EQ(caption("D0"), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(caption("E0"), "");
    const CellContent& a0 = parsed.cells[cell_from_name("A0")];
    EXPECT_EQ(std::string(a0.bytes, a0.bytes + a0.length), "PLU 1001\r");

    std::string formatted = format_keymap_text(parsed);
    // The remark after B0 isn't stored with the key: the formatter makes it from the scan codes,
    // as it does for the sample map, which was never text.
    for (const char* line :
         {"\nA0 ascii \"PLU 1001\\r\" caption \"Coffee\"\n",
          "\nB0 scan 1C caption \"Scan \\\"A\\\"\"  # (A)\n",
          "\nC0 special Num caption \"Num\\lLock\"\n",
          "\nD0 kind 0 caption \"Caf\xC3\xA9 \xE2\x82\xAC\"\n", "\nE0 ascii \"x\"\n"})
        EXPECT_NE(formatted.find(line), std::string::npos) << line << "in\n" << formatted;
    KeyMapSnapshot again = empty_snapshot();
    ASSERT_TRUE(parse_keymap_text(formatted, "t", &again, &error)) << error;
    // Formatting what was just parsed must give the same text again, so repeated loading and
    // saving doesn't drift.
    EXPECT_EQ(format_keymap_text(again), formatted);
    EXPECT_EQ(std::string(again.cells[cell_from_name("C0")].caption), "Num\nLock");
}

TEST(KeymapText, AcceptsCommentsBlankLinesAndNumbersInEitherBase) {
    // The options line ends in CRLF and the A0 line is indented and padded with spaces; neither
    // may disturb the parse.
    const char* text =
        "# shop till\n"
        "\n"
        "options beep=no send-break-code=yes beep-nop-key=no sysctrl-other=240 mcrctrl=0x0F\r\n"
        "  A0   scan 1C   # (A)\n"
        "B0 ascii \"a # not a comment\"  # but this is\n";
    KeyMapSnapshot parsed = empty_snapshot();
    std::string error;
    ASSERT_TRUE(parse_keymap_text(text, "t", &parsed, &error)) << error;
    // 240 is 0xF0, and send-break-code=yes adds bit 1 (0x02), giving 0xF2. The other two named
    // bits are switched off.
    EXPECT_EQ(parsed.sysctrl, 0xF2);
    const CellContent& b0 = parsed.cells[cell_from_name("B0")];
    EXPECT_EQ(std::string(b0.bytes, b0.bytes + b0.length), "a # not a comment");
}

TEST(KeymapText, OptionsLeftOutAreThoseOfANewKeypad) {
    // Without options the first byte is 0x03, beep and send-break-code on, and the second is 0x0F.
    // A named option changes just its own bit: 0xF0 with beep-nop-key=yes is 0xF0 + 0x04 + 0x03 =
    // 0xF7. The 0xF8 case shows that the limit applies to the finished byte, because 0xF8 with
    // both defaults still on would be 0xFB, and the options that clear them come later in the
    // line.
    struct Case {
        const char* text;
        uint8_t sysctrl, mcrctrl;
    } cases[] = {
        {"A0 ascii \"abc\"\n", 0x03, 0x0F},
        {"options\nA0 ascii \"abc\"\n", 0x03, 0x0F},
        {"options beep=no mcrctrl=0x0B\n", 0x02, 0x0B},
        {"options beep-nop-key=yes sysctrl-other=0xF0\n", 0xF7, 0x0F},
        {"options sysctrl-other=0xF8 beep=no send-break-code=no\n", 0xF8, 0x0F},
        // A byte-order mark and CRLF line ends, as an editor on another system may save them.
        {"\xEF\xBB\xBFoptions beep=no\r\nA0 ascii \"abc\"\r\n\r\n", 0x02, 0x0F},
    };
    for (const Case& c : cases) {
        // The snapshot starts zeroed, so a default such as 0x03 can only have come from the
        // parser.
        KeyMapSnapshot parsed{};
        std::string error;
        ASSERT_TRUE(parse_keymap_text(c.text, "t", &parsed, &error)) << c.text << error;
        EXPECT_EQ(parsed.sysctrl, c.sysctrl) << c.text;
        EXPECT_EQ(parsed.mcrctrl, c.mcrctrl) << c.text;
        const CellContent& a0 = parsed.cells[cell_from_name("A0")];
        // Some cases consist of an options line alone and have no content to compare.
        if (std::string(c.text).find("A0") != std::string::npos) {
            EXPECT_EQ(std::string(a0.bytes, a0.bytes + a0.length), "abc") << c.text;
        }
    }
}

TEST(KeymapText, EveryMistakeIsListedInOrder) {
    const char* text =
        "options mcrctrl=0x1FF\n"
        "A0 scan 1C\n"
        "B0 ascii \"a\xFF\"\r\n"
        "A0 scan 1D\n"
        "C0 special M4\n"
        "D0 scan FA FB\n";
    EXPECT_EQ(keymap_text_mistakes(text, "m.txt"),
              (std::vector<std::string>{
                  "m.txt:1:9: expected mcrctrl=N, a number from 0 to 249 (0xF9); a key map file "
                  "cannot carry more",
                  "m.txt:3:12: expected a printable ASCII character or an escape",
                  "m.txt:4:1: expected each key only once",
                  "m.txt:6:9: expected a content byte from 01 to F9 (others cannot be kept in a "
                  "key map)",
              }));
    EXPECT_TRUE(keymap_text_mistakes("A0 scan 1C\n", "m.txt").empty());
}

TEST(KeymapText, ErrorsNameFileLineColumnAndWhatWasExpected) {
    const std::string options =
        "options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0 mcrctrl=15\n";
    // Columns count from 1 and point at the first thing that is wrong. In the last case the
    // opening quote is in column 10 and the first letter in column 11, so the 256th letter, one
    // more than allowed, is in column 266. The caption of 81 letters works alike: its quote is in
    // column 22, its first letter in 23 and the surplus one in 103.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {options + "Z9 scan 1C\n", "m.txt:2:1: expected \"options\" or a key (A0 to K5, spare)"},
        {options + "A0 scan 1C\nA0 scan 1D\n", "m.txt:3:1: expected each key only once"},
        {options + "A0 scan 1C 1\n", "m.txt:2:12: expected a byte as two hexadecimal digits"},
        {options + "A0 scan FA\n", "m.txt:2:9: expected a content byte from 01 to F9"},
        {options + "A0 scan 00\n", "m.txt:2:9: expected a content byte from 01 to F9"},
        {options + "A0 ascii \"abc\n", "m.txt:2:14: expected the closing quote"},
        {options + "A0 ascii abc\n", "m.txt:2:10: expected a quoted string"},
        {options + "A0 ascii \"\\q\"\n", "m.txt:2:11: expected \\r, \\d, \\l"},
        {options + "A0 ascii \"\\x4\"\n", "m.txt:2:11: expected two hexadecimal digits after \\x"},
        {options + "A0 ascii \"a\" b\n",
         "m.txt:2:14: expected caption \"TEXT\" or the end of the line"},
        {options + "A0 ascii \"a\" caption Coffee\n", "m.txt:2:22: expected a quoted string"},
        {options + "A0 ascii \"a\" caption \"Tea\" x\n",
         "m.txt:2:28: expected the end of the line"},
        {options + "A0 ascii \"a\" caption \"Tea\\r\"\n", "m.txt:2:26: expected \\l, \\\\"},
        {options + "A0 ascii \"a\" caption \"Tea\\x07\"\n",
         "m.txt:2:26: expected a printable character in a caption"},
        {options + "A0 ascii \"a\" caption \"Caf\xE9\"\n",
         "m.txt:2:22: expected a caption in UTF-8"},
        {options + "A0 ascii \"a\" caption \"" + std::string(81, 'c') + "\"\n",
         "m.txt:2:103: expected a caption of at most 80 bytes"},
        {options + "A0 special M16\n", "m.txt:2:12: expected Caps, Num, Scroll or M1 to M15"},
        {options + "A0 kind 250\n", "m.txt:2:9: expected a kind from 0 to 249"},
        {options + "A0 keys 1C\n", "m.txt:2:4: expected scan, ascii, special or kind"},
        {"options beep=maybe\n", "m.txt:1:9: expected yes or no"},
        {"options beep=yes beep=no\n", "m.txt:1:18: expected each option only once"},
        {"options mcrctrl=0xFD\n", "m.txt:1:9: expected mcrctrl=N, a number from 0 to 249"},
        {"options mcrctrl=250\n", "m.txt:1:9: expected mcrctrl=N, a number from 0 to 249"},
        {"options beep=yes sysctrl-other=0xF8 send-break-code=yes\n",
         "m.txt:1:18: expected sysctrl-other=N that keeps the first option byte below 0xFA"},
        {"options volume=3\n", "m.txt:1:9: expected beep=, send-break-code="},
        {"options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=1 mcrctrl=0\n",
         "m.txt:1:54: expected sysctrl-other=N, a number with bits 0 to 2 clear"},
        {options + options, "m.txt:2:1: expected one options line"},
        {options + "A0 ascii \"" + std::string(256, 'a') + "\"\n",
         "m.txt:2:266: expected at most 255 content bytes"},
    };
    for (const Case& c : cases) {
        KeyMapSnapshot parsed = empty_snapshot();
        // A marker value that no case would produce. Many cases begin with a valid options line
        // worth 0x03, so a parser that stored results as it went would overwrite the marker before
        // reaching the mistake.
        parsed.sysctrl = 0x42;
        std::string error;
        EXPECT_FALSE(parse_keymap_text(c.text, "m.txt", &parsed, &error)) << c.text;
        // Just the beginning is compared, because some messages go on with further alternatives or
        // an explanation.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
        EXPECT_EQ(parsed.sysctrl, 0x42) << "a failed parse changed the result: " << c.text;
    }
}

}  // namespace
