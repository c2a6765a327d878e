// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "core/model/labels.h"
#include "editor_fixture.h"
#include "editors/ascii_editor.h"
#include "editors/edit_line.h"
#include "screen/colours.h"
#include "screen/windows.h"

namespace {

// The buffer is filled with 'Q' before the copy, so an insert that moved the tail but not its
// terminator would run on into the Qs and fail the comparison. A position equal to the length
// appends, as with "abc" at 3; one further, at 4, must leave the string as it was.
TEST(InsertChar, MovesTheTailUpAndKeepsTheStringTerminated) {
    struct Case {
        const char* before;
        int position;
        const char* after;
    } cases[] = {
        {"abc", 0, "xabc"}, {"abc", 1, "axbc"},
        {"abc", 3, "abcx"}, {"abc", 4, "abc"},  // behind the end: nothing
        {"", 0, "x"},
    };
    for (const Case& c : cases) {
        char buffer[8];
        memset(buffer, 'Q', sizeof buffer);  // stale bytes behind the terminator
        strcpy(buffer, c.before);
        insert_char(buffer, 'x', c.position);
        EXPECT_STREQ(buffer, c.after) << c.before << " at " << c.position;
    }
}

// The byte concerned is found from head + cur: with del_cur 0 the one before that index goes, with
// 1 the one at it. For "abc" with head 1 and cur 1 the index is 2, so 0 removes b and 1 removes c.
// With cur 0 and del_cur 0 the call is refused even when head is 1 and a byte lies to the left out
// of view. A refusal returns -1 and changes nothing.
TEST(DeleteScan, RemovesBeforeOrAtTheCursorOrRefuses) {
    struct Case {
        const char* before;
        int head, cur, del_cur;
        int result;
        const char* after;
    } cases[] = {
        {"abc", 0, 3, 0, 0, "ab"},   {"abc", 0, 0, 0, -1, "abc"}, {"abc", 1, 0, 0, -1, "abc"},
        {"abc", 1, 1, 0, 0, "ac"},   {"abc", 0, 3, 1, -1, "abc"}, {"abc", 1, 1, 1, 0, "ab"},
        {"abc", 0, 0, 1, 0, "bc"},   {"", 0, 0, 0, -1, ""},       {"", 0, 0, 1, -1, ""},
        {"abc", 2, 2, 0, -1, "abc"},  // a cursor left behind the end is refused, not followed
    };
    for (const Case& c : cases) {
        char buffer[8] = {};
        strcpy(buffer, c.before);
        EXPECT_EQ(delete_scan(buffer, c.head, c.cur, c.del_cur), c.result)
            << c.before << " " << c.head << "/" << c.cur << "/" << c.del_cur;
        EXPECT_STREQ(buffer, c.after) << c.before << " " << c.head << "/" << c.cur;
        EXPECT_EQ(buffer[strlen(c.before)], 0) << "the old end is cleared";
    }
}

// Tests here put content on a key, line up keys with press and checks with then, and finish with
// run_program or run_until_keys_run_out. The screen row, the cursor column, the free-memory count
// and gKey are compared with values worked out from the content. The count is 3457 with nothing
// stored, and each stored byte takes one off.
class EditLine : public EditorTest {
  protected:
    // The edit line as it should look: W items from `head`, each drawn by its editor.
    static std::string expected_line(uint8_t kind, const std::vector<uint8_t>& content, int head) {
        std::string line;
        // Both widths fill the same 60 columns: a scan code takes four, its label and a blank, so
        // 15 of them fit where 60 characters do.
        int width = kind == SCAN_CODE ? 15 : 60;
        for (int i = head; i < head + width && i < static_cast<int>(content.size()); ++i) {
            if (kind == SCAN_CODE)
                line += std::string(HostScan_Asc[content[static_cast<size_t>(i)]]) + " ";
            else
                line += static_cast<char>(content[static_cast<size_t>(i)]);
        }
        // Trailing blanks are cut, the one behind the last scan-code label included. For a line
        // that is empty or all blanks, find_last_not_of gives npos, which plus 1 wraps to 0, so
        // the result is the empty string.
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }
    // The 26 codes differ from each other, so for the lengths used here, 20 at most, a window that
    // starts at the wrong item shows a different line. Longer contents start over: item 26 is the
    // first code again.
    static std::vector<uint8_t> scan_codes_of_length(int n) {
        static const uint8_t letters[] = {0x15, 0x1D, 0x24, 0x2D, 0x2C, 0x35, 0x3C, 0x43, 0x44,
                                          0x4D, 0x1C, 0x1B, 0x23, 0x2B, 0x34, 0x33, 0x3B, 0x42,
                                          0x4B, 0x1A, 0x22, 0x21, 0x2A, 0x32, 0x31, 0x3A};
        std::vector<uint8_t> codes;
        codes.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) codes.push_back(letters[i % 26]);
        return codes;
    }
    // Gives A0 a content of the kind and length, and returns it.
    static std::vector<uint8_t> put_on_a0(uint8_t kind, int length) {
        // Any kind other than SCAN_CODE gets text. The bytes are returned so that the caller can
        // work out the expected line from them, not from what the program stored.
        std::vector<uint8_t> content =
            kind == SCAN_CODE ? scan_codes_of_length(length) : text_of_length(length);
        set_key(0, 0, kind, content);
        return content;
    }
};

struct OpeningCase {
    const char* open_key;
    uint8_t kind;
    int length;
    // Index of the first item in view, counted in items and not in screen columns.
    int head;
    // Cursor column, where 1 is the first cell of the line and 61 the place behind a full one.
    int column;
};

// Names the case in test names and failure messages.
void PrintTo(const OpeningCase& c, std::ostream* os) {
    *os << c.open_key << ", kind " << int(c.kind) << ", " << c.length << " bytes";
}

// The expected head is the length less the window's width, but not below 0: 20 scan codes give 20
// - 15 = 5, 70 characters give 70 - 60 = 10. The column is 1 plus the cells in front of the
// cursor: 3 scan codes give 1 + 3 * 4 = 13, 20 characters give 21.
const OpeningCase kOpeningCases[] = {
    {"Alt+N", SCAN_CODE, 3, 0, 13},    {"Alt+N", SCAN_CODE, 16, 1, 61},
    {"Alt+N", SCAN_CODE, 20, 5, 61},   {"Alt+A", ASCII_CODE, 20, 0, 21},
    {"Alt+A", ASCII_CODE, 60, 0, 61},  {"Alt+A", ASCII_CODE, 70, 10, 61},
    {"Enter", ASCII_CODE, 70, 10, 61},  // Enter opens the editor of the key's kind
    {"Enter", SCAN_CODE, 20, 5, 61},
};

class EditLineOpening : public EditLine, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(EditLineOpening, OpensWithTheWindowAtTheEndOfTheContent) {
    const OpeningCase& c = GetParam();
    std::vector<uint8_t> content = put_on_a0(c.kind, c.length);
    press({c.open_key});
    run_until_keys_run_out();
    SCOPED_TRACE(std::string(c.open_key) + " on " + std::to_string(c.length) + " bytes");
    EXPECT_EQ(edit_line(), expected_line(c.kind, content, c.head));
    EXPECT_EQ(edit_column(), c.column);
    // The colour tells an open edit line from a closed one; after leaving, the same cell is
    // expected in LIGHT_CYAN_ON_BLUE.
    EXPECT_EQ(attr_at(10, 14), WHITE_ON_CYAN);
    EXPECT_EQ(status_line(), c.kind == SCAN_CODE
                                 ? "Edit scan code mode |  Press 'ALT+N' to return         "
                                   "         |  INS"
                                 : "Edit ASCII code mode |  Press 'ALT+A' to return        "
                                   "          |  INS");
}

INSTANTIATE_TEST_SUITE_P(Each, EditLineOpening, ::testing::ValuesIn(kOpeningCases));

// With 70 bytes and 60 columns the head can run from 0 to 10. Column 61 is reached only when the
// last byte is in view; before that, Right in column 60 moves the window and not the cursor.
TEST_F(EditLine, HomeEndLeftAndRightScrollTheWindowOverALongContent) {
    std::vector<uint8_t> text = text_of_length(70);
    set_key(0, 0, ASCII_CODE, text);
    // The returned check holds head and column by value, because it outlives this call, and text
    // by reference, so text must stay alive and unchanged until run_program has returned.
    auto shows = [&](int head, int column) {
        return [&text, head, column] {
            EXPECT_EQ(edit_line(), expected_line(ASCII_CODE, text, head)) << "head " << head;
            EXPECT_EQ(edit_column(), column) << "head " << head;
        };
    };
    press({"Alt+A", "Right"});  // at the end Right stays
    then(shows(10, 61));
    press({"Home"});
    then(shows(0, 1));
    press({"Left"});  // column 0, head 0
    then(shows(0, 1));
    for (int i = 0; i < 59; ++i) press({"Right"});
    then(shows(0, 60));
    press({"Right"});  // from the column before the last the window scrolls
    then(shows(1, 60));
    for (int i = 0; i < 9; ++i) press({"Right"});
    then(shows(10, 60));
    press({"Right"});  // the last byte is in view: the cursor goes after it
    then(shows(10, 61));
    for (int i = 0; i < 60; ++i) press({"Left"});
    then(shows(10, 1));
    press({"Left"});  // in column 0 the window scrolls back
    then(shows(9, 1));
    press({"Backspace"});  // nothing before the cursor on the line: nothing happens
    then(shows(9, 1));
    press({"End"});
    then(shows(10, 61));
    press({"Alt+A", "Alt+X"});
    run_program();
    // Moving about and the refused Backspace must leave the stored bytes alone, and a refusal of
    // this sort makes no beep.
    EXPECT_EQ(content_of(0, 0), text);
    EXPECT_EQ(beeps(), 0);
}

// 59 bytes put the cursor in column 1 + 59 = 60, the column where Right scrolls a longer content.
// With nothing behind the cursor it must neither scroll nor move on.
TEST_F(EditLine, RightStopsAtTheEndOfAContentOneShortOfTheWidth) {
    set_key(0, 0, ASCII_CODE, text_of_length(59));
    press({"Alt+A", "Right"});
    run_until_keys_run_out();
    EXPECT_EQ(edit_column(), 60);
}

TEST_F(EditLine, EndAfterDelShortenedTheContentBringsTheWindowToTheStart) {
    std::vector<uint8_t> text = text_of_length(62);
    set_key(0, 0, ASCII_CODE, text);
    press({"Alt+A"});  // head 2
    // Sixty steps from column 61 reach column 1 with the head still 2, so both Del keys act on
    // index 2 and take out the original bytes 2 and 3. The 60 left fit the line, and End has to
    // bring the head from 2 back to 0.
    for (int i = 0; i < 60; ++i) press({"Left"});
    press({"Del", "Del", "End"});
    run_until_keys_run_out();
    text.erase(text.begin() + 2, text.begin() + 4);
    EXPECT_EQ(edit_line(), as_string(text));
    EXPECT_EQ(edit_column(), 61);
}

// In the last column an insert scrolls the window, an overwrite writes behind it and scrolls.
struct LastColumnCase {
    const char* open_key;
    uint8_t kind;
    int length;
    bool overwrite;
    const char* typed;
    // The byte the typed key leaves in the content; for a scan-code key it is the code and not the
    // letter.
    uint8_t stored;
};

// Names the case in test names and failure messages.
void PrintTo(const LastColumnCase& c, std::ostream* os) {
    *os << c.open_key << ", " << c.length << " bytes, " << (c.overwrite ? "overwrite" : "insert")
        << ", " << c.typed;
}

// Each length is exactly one window, 60 characters or 15 scan codes, so the editor opens with head
// 0 and the cursor in column 61. One more item then forces the head to 1.
const LastColumnCase kLastColumnCases[] = {
    {"Alt+A", ASCII_CODE, 60, false, "~", '~'},
    {"Alt+A", ASCII_CODE, 60, true, "~", '~'},
    {"Alt+N", SCAN_CODE, 15, false, "a", 0x1C},
    {"Alt+N", SCAN_CODE, 15, true, "a", 0x1C},
};

class EditLineLastColumn : public EditLine, public ::testing::WithParamInterface<LastColumnCase> {};

// Insert and overwrite must end alike, because the cursor stands behind the last byte and an
// overwrite finds nothing to replace. Both append and cost one byte: from 60 characters the count
// goes to 3457 - 60 - 1 = 3396.
TEST_P(EditLineLastColumn, StoringInTheLastColumnScrollsAndKeepsTheCursorThere) {
    const LastColumnCase& c = GetParam();
    std::vector<uint8_t> content = put_on_a0(c.kind, c.length);
    press({c.open_key});
    if (c.overwrite) press({"Ins"});
    press({c.typed});
    run_until_keys_run_out();
    SCOPED_TRACE(std::string(c.open_key) + (c.overwrite ? " overwrite" : " insert"));
    content.push_back(c.stored);
    EXPECT_EQ(edit_line(), expected_line(c.kind, content, 1));
    EXPECT_EQ(edit_column(), 61);
    EXPECT_EQ(memory_counter(), 3457 - c.length - 1);
}

INSTANTIATE_TEST_SUITE_P(Each, EditLineLastColumn, ::testing::ValuesIn(kLastColumnCases));

TEST_F(EditLine, InsertAndOverwriteMode) {
    set_key(0, 0, ASCII_CODE, {'a', 'b', 'c'});
    const char* ovl = "Edit ASCII code mode |  Press 'ALT+A' to return                  |  OVL";
    const char* ins = "Edit ASCII code mode |  Press 'ALT+A' to return                  |  INS";
    then([] { EXPECT_EQ(memory_counter(), 3454); });
    press({"Alt+A", "Home", "x"});  // insert mode first
    then([&] {
        EXPECT_EQ(edit_line(), "xabc");
        EXPECT_EQ(memory_counter(), 3453);
    });
    // After x the cursor is on a, in column 2, so y replaces a and z replaces b. The length stays
    // 4, and with it the count of 3453.
    press({"Ins", "y", "z"});  // overwrites, the cursor moving on
    then([&] {
        EXPECT_EQ(status_line(), ovl);
        EXPECT_EQ(edit_line(), "xyzc");
        EXPECT_EQ(edit_column(), 4);
        EXPECT_EQ(memory_counter(), 3453);
    });
    press({"w", "v"});  // over the last byte, then behind it: appends and costs a byte
    then([&] {
        EXPECT_EQ(edit_line(), "xyzwv");
        EXPECT_EQ(edit_column(), 6);
        EXPECT_EQ(memory_counter(), 3452);
    });
    press({"Ins", "Home", "u"});
    then([&] {
        EXPECT_EQ(status_line(), ins);
        EXPECT_EQ(edit_line(), "uxyzwv");
        EXPECT_EQ(memory_counter(), 3451);
    });
    press({"Alt+A"});
    quit(true);
    run_program();
    EXPECT_EQ(as_string(content_of(0, 0)), "uxyzwv");
    EXPECT_EQ(beeps(), 0);
}

// At 255 bytes even an overwrite is refused, though it would not lengthen the content. The refusal
// shows as a status text that names the current mode, and unlike a lack of memory it does not
// beep.
TEST_F(EditLine, A255ByteContentRefusesEveryByteWithTheLimitTextOfTheMode) {
    std::vector<uint8_t> text = text_of_length(255);
    set_key(0, 0, ASCII_CODE, text);
    start_on_a0();
    press({"~"});
    then(
        [] { EXPECT_EQ(status_line(), "INS   |  Programmed characters exceed the limit (255)!"); });
    press({"Ins", "Home", "Alt+D"});  // also over an existing byte
    then([] {
        EXPECT_EQ(status_line(), "OVL   |  Programmed characters exceed the limit (255)!");
        EXPECT_EQ(edit_column(), 1);
    });
    // Backspace makes room for one byte, the first ~ takes it and the second is refused again, so
    // only the last byte of the content differs in the end.
    press({"End", "Backspace", "Ins", "~", "~", "Alt+A"});
    enter_ascii_window(0, 0);
    EXPECT_EQ(beeps(), 0);
    text.back() = '~';
    EXPECT_EQ(content_of(0, 0), text);
    EXPECT_EQ(memory_counter(), 3457 - 255);
}

TEST_F(EditLine, WithNoMemoryLeftEveryStoreBeepsUntilABackspace) {
    set_key(0, 0, ASCII_CODE, {'a', 'b'});
    use_memory_until(0);
    start_on_a0();
    // Five of these keys try to store a byte and beep: x, Alt+D, Alt+E, Enter and y. Ins and Home
    // store nothing and stay silent.
    press({"x", "Alt+D", "Alt+E", "Enter", "Ins", "Home", "y"});  // an overwrite too
    then([this] {
        EXPECT_EQ(beeps(), 5);
        EXPECT_EQ(edit_line(), "ab");
    });
    // Removing b frees one byte, which z takes without a beep. The count is then 0 again, so the w
    // that follows gives the sixth beep and the key ends as "az".
    press({"End", "Backspace"});
    then([] { EXPECT_EQ(memory_counter(), 1); });
    press({"z"});
    then([this] {
        EXPECT_EQ(memory_counter(), 0);
        EXPECT_EQ(beeps(), 5);
    });
    press({"w", "Alt+A"});
    enter_ascii_window(0, 0);
    EXPECT_EQ(beeps(), 6);
    EXPECT_EQ(as_string(content_of(0, 0)), "az");
    EXPECT_EQ(memory_counter(), 0);
}

// The count is the map's, with the key holding what the line holds: a key map loaded with the key
// is counted from the start, and each byte removed comes back, up to the whole memory.
TEST_F(EditLine, RemovingGivesEachByteBackUpToTheWholeMemory) {
    set_key(0, 0, ASCII_CODE, {'a', 'b', 'c'});
    press({"Alt+A"});
    then([] { EXPECT_EQ(memory_counter(), 3454); });
    press({"Backspace", "Home", "Del"});
    then([] {
        EXPECT_EQ(edit_line(), "b");
        EXPECT_EQ(memory_counter(), 3456);
    });
    // The first Del removes the b that is left; the second Del and the Backspace find an empty
    // line. They must not add to the count, which would otherwise pass 3457.
    press({"Del", "Del", "Backspace"});
    run_until_keys_run_out();
    EXPECT_EQ(edit_line(), "");
    EXPECT_EQ(memory_counter(), 3457);
}

struct OtherKindCase {
    const char* open_key;
    uint8_t old_kind;
    std::vector<uint8_t> old_content;
};

// Names the case in test names and failure messages.
void PrintTo(const OtherKindCase& c, std::ostream* os) {
    *os << c.open_key << " over kind " << int(c.old_kind);
}

// The last case starts from an undefined key: no bytes to give back, so the count is 3457 before
// and after the editor opens.
const OtherKindCase kOtherKindCases[] = {
    {"Alt+A", SCAN_CODE, {0x1C, 0xE0, 0x75, 0x32, 0x21}},
    {"Alt+N", ASCII_CODE, {'h', 'e', 'l', 'l', 'o', 13, '!'}},
    {"Alt+N", SPECIAL_CODE, {CAPS_LOCK_CODE}},
    {"Alt+A", NO_DEFINE, {}},
};

class EditLineOtherKind : public EditLine, public ::testing::WithParamInterface<OtherKindCase> {};

// The old bytes come back to the count as soon as the editor opens, before anything is typed.
// Pressing the same key again leaves with an empty line, which makes the key undefined.
TEST_P(EditLineOtherKind, OpeningOnAnotherKindGivesTheOldBytesBackAndLeavingEmptyUndefines) {
    const OtherKindCase& c = GetParam();
    set_key(0, 0, c.old_kind, c.old_content);
    // Index 200 is far behind the longest content here, 7 bytes, so clearing just the old content
    // would leave this byte for the memcmp over all 256 to find.
    gKey[0][0].keyvalue[200] = 'q';  // a stale byte behind the terminator
    int n = static_cast<int>(c.old_content.size());
    then([n] { EXPECT_EQ(memory_counter(), 3457 - n); });
    press({c.open_key});
    then([] {
        EXPECT_EQ(memory_counter(), 3457);
        EXPECT_EQ(edit_line(), "");
        EXPECT_EQ(edit_column(), 1);
    });
    press({c.open_key});
    run_until_keys_run_out();
    SCOPED_TRACE(std::string(c.open_key) + " over kind " + std::to_string(c.old_kind));
    EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);
    uint8_t zeros[256] = {};
    EXPECT_EQ(memcmp(gKey[0][0].keyvalue, zeros, sizeof zeros), 0);
    EXPECT_EQ(memory_counter(), 3457);
    EXPECT_EQ(text_at(10, 16, 14), "A0 (No define)");
}

INSTANTIATE_TEST_SUITE_P(Each, EditLineOtherKind, ::testing::ValuesIn(kOtherKindCases));

TEST_F(EditLine, DeletingEverythingAndLeavingUndefinesTheKey) {
    press({"Alt+A", "a", "b", "Alt+A"});
    then([] {
        EXPECT_EQ(gKey[0][0].attr, ASCII_CODE);
        EXPECT_EQ(memory_counter(), 3455);
    });
    // Enter opens the ASCII editor again because the key now has that kind. Backspace takes b,
    // Home and Del take a, and the count goes from 3455 back to 3457.
    press({"Enter", "Backspace", "Home", "Del", "Alt+A"});
    run_until_keys_run_out();
    EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);
    EXPECT_EQ(gKey[0][0].keyvalue[1], 0);  // the stale byte is cleared too
    EXPECT_EQ(memory_counter(), 3457);
    EXPECT_EQ(text_at(10, 16, 14), "A0 (No define)");
}

TEST_F(EditLine, LeavingStoresTheContentAndGivesTheScreenBack) {
    press({"Alt+A", "o", "k", "Alt+A"});
    run_until_keys_run_out();
    EXPECT_EQ(as_string(content_of(0, 0)), "ok");
    EXPECT_EQ(gKey[0][0].attr, ASCII_CODE);
    EXPECT_EQ(text_at(10, 16, 15), "A0 (ASCII code)");
    EXPECT_EQ(panel_content(3), "ok ");
    EXPECT_EQ(edit_line(), "");
    // One cell near each end of the row is checked, so that a row restored only in part is
    // noticed.
    EXPECT_EQ(attr_at(10, 14), LIGHT_CYAN_ON_BLUE);
    EXPECT_EQ(attr_at(70, 14), LIGHT_CYAN_ON_BLUE);
    EXPECT_EQ(status_line(), "Press 'ALT+X' to quit | Press Enter key to edit");
    EXPECT_EQ(con::cursor_screen_x(), 20);  // back on the label of A0
    EXPECT_EQ(con::cursor_screen_y(), 5);
    EXPECT_EQ(attr_at(20, 5), BLINKING_BLUE_ON_LIGHT_GREY);
}

}  // namespace
