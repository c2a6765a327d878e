// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "core/model/keymap.h"

// Pins how a key number leads to a cell of the keypad grid, how labels and positions are filled
// in, and where a key's content ends. The lookup tests compare cell numbers and addresses, so they
// don't depend on what the cells hold. The label tests work on the global gKey and call
// reset_keymap before init_kb_map_table, so that nothing left by another test shows through.
TEST(PositionKey, MapsKeyNumbersToCellsAndTheRestToTheSpareCell) {
    // The row is in the high byte and the column in the low one: 87 gives 0x050A, row 5 and column
    // 10, the same cell as gKey[5][10] in the next test. Numbers from 0 to 127 without a key share
    // 0x0512, and those outside that range give -1.
    struct Case {
        int key_number, cell;
    } cases[] = {{2, 0x0000},   {7, 0x0500}, {10, 0x0001}, {87, 0x050A}, {82, 0x000A},
                 {0, 0x0512},   {1, 0x0512}, {8, 0x0512},  {9, 0x0512},  {88, 0x0512},
                 {127, 0x0512}, {128, -1},   {249, -1},    {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(position_key(c.key_number), c.cell) << c.key_number;
}

TEST(KeyOfNumber, GivesTheCellOfGKeyOrNothingOutsideTheKeyNumbers) {
    struct Case {
        int key_number;
        const KEYMAP* cell;
    } cases[] = {{2, &gKey[0][0]},
                 {87, &gKey[5][10]},
                 {82, &gKey[0][10]},
                 {0, &gKey[SPARE_ROW][SPARE_COL]},
                 {127, &gKey[SPARE_ROW][SPARE_COL]},
                 {128, nullptr},
                 {-1, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(key_of_number(c.key_number, gKeymapSet), c.cell) << c.key_number;
    // Another key map's cells, also when it may not be changed.
    static KEYMAP_SET other;
    EXPECT_EQ(key_of_number(87, other), &other.key[5][10]);
    const KEYMAP_SET& kept = other;
    EXPECT_EQ(key_of_number(0, kept), &other.key[SPARE_ROW][SPARE_COL]);
    EXPECT_EQ(key_of_number(128, kept), nullptr);
}

TEST(PositionKey, SixtySixKeyNumbersReachTheKeypad) {
    int on_keypad = 0;
    for (int k = 0; k < KEY_NUMBERS; ++k)
        if (position_key(k) != 0x0512) ++on_keypad;
    // 66 is the full grid of 6 rows by 11 columns. The count notices a key that slips to the spare
    // cell, but not two numbers that share a cell.
    EXPECT_EQ(on_keypad, 66);
}

TEST(InitKbMapTable, LabelsAndPositions) {
    reset_keymap();
    init_kb_map_table();
    EXPECT_STREQ(gKey[0][0].symbol, "A0");
    EXPECT_STREQ(gKey[4][10].symbol, "K4");
    EXPECT_STREQ(gKey[5][0].symbol, "A5");
    EXPECT_STREQ(gKey[5][9].symbol, "J5");
    // The last cell of row 5 gets no label, yet the loop below expects a position for it like the
    // rest.
    EXPECT_EQ(gKey[5][10].symbol[0], 0);
    const int columns[] = {20, 23, 29, 32, 35, 38, 41, 47, 50, 53, 56};
    const int rows[] = {4, 6, 7, 8, 9, 10};
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 11; ++j) {
            EXPECT_EQ(gKey[i][j].pos[0], columns[j]);
            EXPECT_EQ(gKey[i][j].pos[1], rows[i]);
        }
    }
    EXPECT_EQ(gKey[SPARE_ROW][SPARE_COL].symbol[0], 0);
}

TEST(InitKbMapTable, LeavesKindsAndContentsAlone) {
    reset_keymap();
    gKey[2][3].attr = SCAN_CODE;
    // Three bytes are copied so that the closing zero goes along; the string comparison below
    // relies on it.
    memcpy(gKey[2][3].keyvalue, "\x1C\x32", 3);
    gKey[SPARE_ROW][SPARE_COL].attr = ASCII_CODE;
    gKey[SPARE_ROW][SPARE_COL].keyvalue[0] = 'x';
    init_kb_map_table();
    EXPECT_EQ(gKey[2][3].attr, SCAN_CODE);
    EXPECT_STREQ(reinterpret_cast<char*>(gKey[2][3].keyvalue), "\x1C\x32");
    EXPECT_EQ(gKey[SPARE_ROW][SPARE_COL].keyvalue[0], 'x');
}

TEST(ContentLength, StopsAtTheFirstZeroAndNeverPasses255) {
    KEYMAP key{};
    // The bytes after the zero stand for leftovers of a longer content and must not count.
    memcpy(key.keyvalue, "ab\0old", 6);
    EXPECT_EQ(content_length(key), 2);
    // With no zero left in the field, the limit alone ends the count.
    memset(key.keyvalue, 'z', sizeof key.keyvalue);
    EXPECT_EQ(content_length(key), 255);
}
