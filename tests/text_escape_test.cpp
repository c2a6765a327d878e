// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "cli/json.h"
#include "cli/text_escape.h"
#include "platform/os/printable_name.h"

namespace {

// The UTF-8 form of U+FFFD, the mark expected below wherever an input byte or character cannot be
// kept.
const std::string kFFFD = "\xEF\xBF\xBD";

// What a terminal would act on is written out; every other character, UTF-8 included, is kept.
TEST(PrintableName, ControlCharactersBadBytesAndTheBackslashAreWrittenOut) {
    // Two literals are split before "2J" because a hex escape takes every hex digit that follows:
    // unsplit, \x9B would swallow the 2 and no longer fit a char.
    struct Case {
        std::string name, shown;
    } cases[] = {
        {"till3-sim.txt", "till3-sim.txt"},
        {"caf\xC3\xA9 map.txt", "caf\xC3\xA9 map.txt"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1B]0;owned\x07.txt", "\\x1B]0;owned\\x07.txt"},
        {"del\x7F", "del\\x7F"},
        {"csi\xC2\x9B"
         "2J",
         "csi\\xC2\\x9B2J"},  // U+009B, the one-byte CSI
        {"raw\x9B"
         "2J",
         "raw\\x9B2J"},  // no UTF-8 character at all
        {"back\\slash", "back\\\\slash"},
        {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
    };
    // The failure message prints the written-out form, in which the control bytes of the name are
    // spelled as text.
    for (const Case& c : cases) EXPECT_EQ(platform::printable_name(c.name), c.shown) << c.shown;
}

// The marks count bytes, not broken sequences: E2 86 without its third byte gives two, and F4 90
// 80 80 gives four. Decoding resumes at the next byte, so the x after E2 86 is kept. The NUL case
// passes its length, 3, because a plain literal would end at the NUL.
TEST(TextEscape, EachByteOutsideAWellFormedCharacterBecomesOneReplacementCharacter) {
    struct Case {
        std::string bytes, expected;
    } cases[] = {
        {"shop.txt", "shop.txt"},
        {"caf\xC3\xA9 \xE2\x86\xB5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x86\xB5 \xF0\x9F\x98\x80"},
        {"latin1-\xE9.txt", "latin1-" + kFFFD + ".txt"},
        {"\x80\xBF", kFFFD + kFFFD},                          // continuation bytes alone
        {"\xC0\x80", kFFFD + kFFFD},                          // an overlong NUL
        {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},              // an overlong '/'
        {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // a surrogate
        {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // past U+10FFFF
        {"\xF5\xFF", kFFFD + kFFFD},
        {"\xE2\x86", kFFFD + kFFFD},  // cut short at the end
        {"\xE2\x86x", kFFFD + kFFFD + "x"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::valid_utf8(c.bytes), c.expected) << c.bytes;
}

// The expected text includes the enclosing quotes. Bad bytes are replaced as well as escapes
// added: in the last case C3 A9 stays, the lone E9 becomes U+FFFD and the quote gets its
// backslash. Length 4 takes in the NUL after "nul".
TEST(TextEscape, JsonStringsAreValidWhateverTheBytes) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"latin1-\xE9.txt", "\"latin1-" + kFFFD + ".txt\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t\x01\x1F", "\"\\n\\r\\t\\u0001\\u001F\""},
        {std::string("nul\0", 4), "\"nul\\u0000\""},
        {"\xC3\xA9\xE9\"", "\"\xC3\xA9" + kFFFD + "\\\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::json_string(c.text), c.expected) << c.text;
}

// XML 1.0 allows tab, line feed and carriage return but no other control character below U+0020,
// not even as a reference, so those are replaced rather than escaped. U+FFFE and U+FFFF are
// well-formed UTF-8 that XML forbids: each gives one mark for its three bytes, whereas malformed
// input gives one per byte.
TEST(TextEscape, XmlTextHoldsOnlyCharactersXmlAllows) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"<a&b>\"'", "&lt;a&amp;b&gt;&quot;&apos;"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {"bell\x07 esc\x1B nul" + std::string(1, '\0'),
         "bell" + kFFFD + " esc" + kFFFD + " nul" + kFFFD},
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", kFFFD + kFFFD + kFFFD},  // U+FFFE, U+FFFF
        {"latin1-\xE9", "latin1-" + kFFFD},
        {"\xE2\x86\xB5", "\xE2\x86\xB5"},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::xml_escaped(c.text), c.expected) << c.text;
}

}  // namespace
