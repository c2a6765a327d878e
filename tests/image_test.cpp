// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "files/image.h"
#include "support/keymap_state.h"
#include "support/program_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the program's current key map and returns just the bytes used. If the writer refuses with
// -1, the test is marked as failed and the result is empty.
Bytes written_image() {
    Bytes buff(DISK_BUFF_SIZE);
    int length = sort_disk_buff(buff.data(), DISK_BUFF_SIZE, gKeymapSet);
    EXPECT_GT(length, 0);
    buff.resize(static_cast<size_t>(length > 0 ? length : 0));
    return buff;
}

class Image : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        init_kb_map_table();
    }
};

// The mark with its two option bytes, 128 records of four bytes and the end marker make 3 + 512 +
// 1 = 516. A key without content still has its record, of kind 0. The last check ties
// IMAGE_FIXED_LEN to the marker's place, index 515.
TEST_F(Image, AnEmptyKeyMapIs516Bytes) {
    Bytes expected = {0xFC, 0x03, 0x0F};
    for (int k = 0; k < 128; ++k) {
        Bytes record = {0xFA, static_cast<uint8_t>(k), 0xFB, 0x00};
        expected.insert(expected.end(), record.begin(), record.end());
    }
    expected.push_back(0xFD);
    Bytes image = written_image();
    ASSERT_EQ(image.size(), 516u);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(image[IMAGE_FIXED_LEN], MARK_END);
}

TEST_F(Image, RecordsHoldTheContentBeforeItsNulAndTheSpareCellRepeats) {
    sysctrl = 0x05;
    mcrctrl = 0x0D;
    // The key numbers in these tests fit 8 * column + row + 2: cell (0, 0) is 2, (1, 0) is 3 and
    // (5, 10) is 87. Numbers without a cell of their own, 62 of the 128, share the spare cell.
    set_key(0, 0, SCAN_CODE, {0x1C, 0xE0, 0x88});  // key number 2
    set_key(5, 10, SPECIAL_CODE, {0x58});          // key number 87, the cell without a label
    // Copied by hand because the NUL has to sit inside the field with old bytes after it; the
    // writer must stop at the NUL and leave out "old".
    memcpy(gKey[1][0].keyvalue, "ab\0old", 6);     // key number 3: two bytes, then leftovers
    gKey[1][0].attr = ASCII_CODE;
    set_key(SPARE_ROW, SPARE_COL, ASCII_CODE, {'z'});

    Bytes image = written_image();
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 3), (Bytes{0xFC, 0x05, 0x0D}));
    // Key numbers 0 and 1 are spare: one content byte each.
    EXPECT_EQ(Bytes(image.begin() + 3, image.begin() + 13),
              (Bytes{0xFA, 0, 0xFB, 3, 'z', 0xFA, 1, 0xFB, 3, 'z'}));
    EXPECT_EQ(Bytes(image.begin() + 13, image.begin() + 28),
              (Bytes{0xFA, 2, 0xFB, 2, 0x1C, 0xE0, 0x88, 0xFA, 3, 0xFB, 3, 'a', 'b', 0xFA, 4}));
    // 62 spare key numbers with one byte, three on the keypad, one special code.
    size_t total = 62 + 3 + 2 + 1;
    ASSERT_EQ(image.size(), 516 + total);
    EXPECT_EQ(image.back(), MARK_END);
    for (size_t i = 0; i + 1 < image.size(); ++i) EXPECT_NE(image[i], MARK_END) << i;
}

TEST_F(Image, TheWriterRefusesAnImagePastTheBufferAndNeverWritesThere) {
    // 62 spare key numbers of 136 bytes and one key of 52 make 8484 content bytes: 9000 in all.
    set_key(SPARE_ROW, SPARE_COL, SCAN_CODE, Bytes(136, 0x1C));
    set_key(0, 0, SCAN_CODE, Bytes(52, 0x1C));
    Bytes buff(DISK_BUFF_SIZE + 64, 0xEE);
    EXPECT_EQ(sort_disk_buff(buff.data(), DISK_BUFF_SIZE, gKeymapSet), DISK_BUFF_SIZE);
    EXPECT_EQ(buff[DISK_BUFF_SIZE - 1], MARK_END);

    // With 53 bytes the image would need 9001, one too many; with 255, the longest content a cell
    // keeps, 516 + 8432 + 255 = 9203. After a refusal the test looks at the bytes past the buffer,
    // not at those inside it.
    for (int extra : {53, 255}) {
        set_key(0, 0, SCAN_CODE, Bytes(static_cast<size_t>(extra), 0x1C));
        std::fill(buff.begin(), buff.end(), 0xEE);
        EXPECT_EQ(sort_disk_buff(buff.data(), DISK_BUFF_SIZE, gKeymapSet), -1) << extra;
        for (size_t i = DISK_BUFF_SIZE; i < buff.size(); ++i) ASSERT_EQ(buff[i], 0xEE) << i;
    }
}

TEST_F(Image, ParsingWhatTheWriterWroteGivesEveryKeyBack) {
    sysctrl = 0x07;
    mcrctrl = 0x0A;
    set_key(0, 0, SPECIAL_CODE, {CAPS_LOCK_CODE});
    set_key(1, 0, SPECIAL_CODE, {15});
    set_key(2, 3, SCAN_CODE, {0xE0, 0x88, 0xE1, 0x1C, 0xE2, 0xE3, 0xE0, 0x68});
    set_key(4, 10, ASCII_CODE, {'H', 'i', 13, LAYER_SEP, DELAY_CODE, 0x7F});
    set_key(5, 9, ASCII_CODE, Bytes(255, 'x'));
    set_key(3, 3, 7, {0x41});  // a kind no editor makes
    set_key(0, 5, SCAN_CODE, {});
    set_key(SPARE_ROW, SPARE_COL, SCAN_CODE, {0x1C, 0x1D});
    KeymapState saved = KeymapState::now();
    Bytes image = written_image();

    // Scramble everything the image carries, then parse it back.
    sysctrl = mcrctrl = 0;
    // Each cell gets '?' first, so one that the parser passes over, or whose empty record fails to
    // clear it, still shows '?' and differs from the saved state.
    for (int row = 0; row <= MAX_ROW; ++row)
        for (int col = 0; col <= MAX_COL; ++col) set_key(row, col, ASCII_CODE, {'?'});
    set_key(SPARE_ROW, SPARE_COL, ASCII_CODE, {'?'});
    int end = parse_disk_buff(image.data(), static_cast<int>(image.size()), FILE_SCAN_LIMIT, false,
                              gKeymapSet);
    EXPECT_EQ(end, static_cast<int>(image.size()) - 1);
    expect_keymap(saved, "round trip");
}

// A key map of its own is written and read as the program's is, and the program's stays as it was.
TEST_F(Image, AKeyMapApartFromTheScreensIsWrittenAndReadWithoutTouchingIt) {
    sysctrl = 0x07;
    set_key(2, 3, SCAN_CODE, {0xE0, 0x88, 0x1C});
    set_key(SPARE_ROW, SPARE_COL, ASCII_CODE, {'s'});
    Bytes image = written_image();
    static KEYMAP_SET apart;
    // The copy is taken before the reset. From then on the two key maps differ, so a writer that
    // read the program's own instead of its argument would give other bytes than image.
    apart = gKeymapSet;
    reset_keymap();
    set_key(0, 0, ASCII_CODE, {'!'});
    KeymapState screen = KeymapState::now();

    Bytes again(DISK_BUFF_SIZE);
    again.resize(static_cast<size_t>(sort_disk_buff(again.data(), DISK_BUFF_SIZE, apart)));
    EXPECT_EQ(again, image);
    static KEYMAP_SET parsed;
    empty_keymap_set(&parsed);
    int size = static_cast<int>(image.size());
    EXPECT_EQ(parse_disk_buff(image.data(), size, FILE_SCAN_LIMIT, false, parsed), size - 1);
    EXPECT_EQ(parsed.sysctrl, 0x07);
    EXPECT_EQ(parsed.key[2][3].attr, SCAN_CODE);
    EXPECT_STREQ(reinterpret_cast<const char*>(parsed.key[2][3].keyvalue), "\xE0\x88\x1C");
    EXPECT_EQ(parsed.key[SPARE_ROW][SPARE_COL].keyvalue[0], 's');
    EXPECT_EQ(parsed.key[0][0].attr, NO_DEFINE);
    expect_keymap(screen, "the screen's key map");
}

// A case lists just what the image changes; cells and option bytes not listed must keep the
// starting state that the test sets up. result is the index of the end marker, so "one key" with
// its 8 bytes gives 7.
struct ParseCase {
    const char* name;
    Bytes image;
    int result;
    // Changes to the starting state: the option bytes (-1 for none) and the cells.
    int sysctrl, mcrctrl;
    struct Cell {
        int row, col;
        uint8_t kind;
        Bytes content;
    };
    std::vector<Cell> cells;
};

// Names the case in test names and failure messages.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

// 0xFC brings up to two option bytes, 0xFA a key number, 0xFB a kind and then content, 0xFD the
// end. An operand of 0xFA or above is left to be read as the next byte. So in that case 0xFA 0xFB
// names no key and 0xFB 0xFA no kind, and cell (0, 0) stays; 0xFA 0x03 picks cell (1, 0), and the
// closing 0xFB 0x02 gives it kind 2 without content.
const ParseCase kParseCases[] = {
    {"config record alone", {0xFC, 0xFD}, 1, -1, -1, {}},
    {"end marker first", {0xFD, 0xFC, 0x01, 0x02}, 0, -1, -1, {}},
    {"one key", {0xFC, 0x05, 0xFA, 0x02, 0xFB, 0x02, 0x1C, 0xFD}, 7, 5, -1, {{0, 0, 2, {0x1C}}}},
    {"data before any key goes to row 0 col 0",
     {0xFB, 0x03, 0x41, 0xFD},
     3,
     -1,
     -1,
     {{0, 0, 3, {0x41}}}},
    {"both option bytes", {0xFC, 0x11, 0x22, 0xFD}, 3, 0x11, 0x22, {}},
    {"operands of 0xFA and above are missing, not taken",
     {0xFC, 0xFE, 0xFA, 0xFB, 0xFA, 0xFA, 0x03, 0xFB, 0xFB, 0x02, 0xFD},
     10,
     -1,
     -1,
     {{1, 0, 2, {}}}},
    {"stray bytes, 0xFE and 0xFF skipped",
     {0x10, 0xFE, 0xFF, 0x00, 0xFA, 0x0A, 0xFB, 0x01, 0x77, 0xFD},
     9,
     -1,
     -1,
     {{0, 1, 1, {0x77}}}},
    {"kinds outside 0 to 3 kept",
     {0xFA, 0x04, 0xFB, 0xF9, 0x41, 0xFA, 0x05, 0xFB, 0x04, 0xFD},
     9,
     -1,
     -1,
     {{2, 0, 0xF9, {0x41}}, {3, 0, 4, {}}}},
    {"later record wins",
     {0xFA, 0x02, 0xFB, 0x03, 0x41, 0xFA, 0x02, 0xFB, 0x02, 0x1C, 0xFD},
     10,
     -1,
     -1,
     {{0, 0, 2, {0x1C}}}},
    {"spare key numbers",
     {0xFA, 0x00, 0xFB, 0x03, 0x61, 0xFA, 0x7F, 0xFB, 0x03, 0x62, 0xFD},
     10,
     -1,
     -1,
     {{SPARE_ROW, SPARE_COL, 3, {0x62}}}},
    // Key numbers 128 to 249 name no cell: their data changes nothing, not even the cell
    // that was current before.
    {"key numbers 128 to 249 skipped",
     {0xFA, 0x02, 0xFA, 0x80, 0xFB, 0x03, 0x41, 0xFA, 0xF9, 0xFB, 0x02,
      0x1C, 0xFB, 0x01, 0x58, 0xFA, 0x03, 0xFB, 0x01, 0x7E, 0xFD},
     20,
     -1,
     -1,
     {{1, 0, 1, {0x7E}}}},
    {"E0 7C kept without the read-out conversion",
     {0xFA, 0x02, 0xFB, 0x02, 0xE0, 0x7C, 0xFD},
     6,
     -1,
     -1,
     {{0, 0, 2, {0xE0, 0x7C}}}},
};

class ImageParser : public Image, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ImageParser, ParserCases) {
    const ParseCase& c = GetParam();
    // The cells start filled, so the cases show both that a record replaces old content, even with
    // nothing, and that cells not named are left alone.
    set_key(0, 0, ASCII_CODE, {'o', 'l', 'd'});
    set_key(1, 0, SCAN_CODE, {0x15});
    set_key(SPARE_ROW, SPARE_COL, SCAN_CODE, {0x16});
    KeymapState expected = KeymapState::now();
    if (c.sysctrl >= 0) expected.sysctrl = static_cast<uint8_t>(c.sysctrl);
    if (c.mcrctrl >= 0) expected.mcrctrl = static_cast<uint8_t>(c.mcrctrl);
    for (const ParseCase::Cell& cell : c.cells)
        expected.set(cell.row, cell.col, cell.kind, cell.content);
    EXPECT_EQ(parse_disk_buff(c.image.data(), static_cast<int>(c.image.size()), FILE_SCAN_LIMIT,
                              false, gKeymapSet),
              c.result)
        << c.name;
    expect_keymap(expected, c.name);
}

INSTANTIATE_TEST_SUITE_P(Each, ImageParser, ::testing::ValuesIn(kParseCases));

// A 0x7C becomes 0x88 only when 0xE0 stands right before it. In 7C E0 7C 7C the first has nothing
// before it and the last follows the converted byte, so just the middle one changes.
TEST_F(Image, TheReadOutConversionLooksAtTheByteAsStored) {
    struct Case {
        Bytes content, stored;
    } cases[] = {
        {{0xE0, 0x7C}, {0xE0, 0x88}},
        {{0xE0, 0xE0, 0x7C}, {0xE0, 0xE0, 0x88}},
        {{0x7C, 0xE0, 0x7C, 0x7C}, {0x7C, 0xE0, 0x88, 0x7C}},
        {{0x41, 0x7C}, {0x41, 0x7C}},
    };
    for (const Case& c : cases) {
        Bytes image = {0xFA, 0x02, 0xFB, 0x02};
        image.insert(image.end(), c.content.begin(), c.content.end());
        image.push_back(0xFD);
        parse_disk_buff(image.data(), static_cast<int>(image.size()), READOUT_SCAN_LIMIT, true,
                        gKeymapSet);
        EXPECT_EQ(content_of(0, 0), c.stored);
    }
}

TEST_F(Image, AContentOf300BytesKeepsItsFirst255) {
    Bytes image = {0xFA, 0x02, 0xFB, 0x03};
    // The values run from 0x20 to 0x79, below the marks at 0xFA and above, so the content does not
    // end early.
    for (int i = 0; i < 300; ++i) image.push_back(static_cast<uint8_t>(0x20 + i % 90));
    Bytes after = {0xFA, 0x03, 0xFB, 0x03, 0x41, 0xFD};
    image.insert(image.end(), after.begin(), after.end());
    memset(gKey[0][0].keyvalue, 'q', sizeof gKey[0][0].keyvalue);

    int end = parse_disk_buff(image.data(), static_cast<int>(image.size()), FILE_SCAN_LIMIT, false,
                              gKeymapSet);
    EXPECT_EQ(end, static_cast<int>(image.size()) - 1);
    EXPECT_EQ(content_of(0, 0), Bytes(image.begin() + 4, image.begin() + 4 + 255));
    EXPECT_EQ(gKey[0][0].keyvalue[255], 0);
    EXPECT_EQ(content_of(1, 0), Bytes{0x41});  // the 45 bytes behind were skipped, not parsed
}

// Stray bytes fill the image up to `at`, where a record for key number 2 stands.
Bytes image_with_record_at(int at) {
    // at must be 3 or more, since the first three bytes are the option record. The zeros after it
    // are stray bytes that the parser passes one at a time.
    Bytes image(static_cast<size_t>(at), 0x00);
    image[0] = 0xFC;
    image[1] = 0x01;
    image[2] = 0x02;
    Bytes record = {0xFA, 0x02, 0xFB, 0x02, 0x1C, 0xFD};
    image.insert(image.end(), record.begin(), record.end());
    return image;
}

TEST_F(Image, TheScanLimitsOfLoadAndReadOut) {
    Bytes image = image_with_record_at(8000);
    int size = static_cast<int>(image.size());
    // A load stops at index 8000, exactly where the record begins, and leaves the key alone,
    // though the option bytes at the front were taken. The read-out has a higher limit: it reads
    // the record and stops at the marker, 8000 + 5.
    EXPECT_EQ(parse_disk_buff(image.data(), size, FILE_SCAN_LIMIT, false, gKeymapSet), 8000);
    EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);
    EXPECT_EQ(sysctrl, 0x01);
    EXPECT_EQ(parse_disk_buff(image.data(), size, READOUT_SCAN_LIMIT, true, gKeymapSet), 8005);
    EXPECT_EQ(content_of(0, 0), Bytes{0x1C});
}

// Below the limit a step finishes, even when its content runs past it.
TEST_F(Image, AStepBelowTheScanLimitFinishesPastIt) {
    Bytes image = image_with_record_at(7990);
    // Both insertions go in just before the end marker. The content of key 2 now runs from 7994 to
    // 8014 and is stored whole, 1 + 20 bytes. The record for key 3 begins at 8015, past the limit,
    // so its cell stays undefined.
    image.insert(image.end() - 1, 20, 0x1D);
    Bytes more = {0xFA, 0x03, 0xFB, 0x02, 0x1C};
    image.insert(image.end() - 1, more.begin(), more.end());
    EXPECT_EQ(parse_disk_buff(image.data(), static_cast<int>(image.size()), FILE_SCAN_LIMIT, false,
                              gKeymapSet),
              7990 + 5 + 20);
    EXPECT_EQ(content_length(gKey[0][0]), 21);
    EXPECT_EQ(gKey[1][0].attr, NO_DEFINE);
}

TEST_F(Image, TheParserNeverReadsPastItsBuffer) {
    // No end marker: the end of the buffer ends the image, also in the middle of a record.
    // Each image sits in a heap block of its own size, so the sanitizers see a read past it.
    for (const Bytes& image : {Bytes{0xFC}, Bytes{0xFA}, Bytes{0xFB}, Bytes{0xFB, 0x03}}) {
        // Without a marker the result is the size itself. The four images stop after a mark or
        // after a kind, where the next read would already be outside.
        int size = static_cast<int>(image.size());
        EXPECT_EQ(parse_disk_buff(image.data(), size, FILE_SCAN_LIMIT, false, gKeymapSet), size);
    }
    Bytes cut = {0xFB, 0x03, 0x41, 0x42};
    EXPECT_EQ(parse_disk_buff(cut.data(), 4, FILE_SCAN_LIMIT, false, gKeymapSet), 4);
    EXPECT_EQ(content_of(0, 0), (Bytes{0x41, 0x42}));
}

}  // namespace
