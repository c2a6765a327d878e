// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "pipeline/compare.h"
#include "support/snapshot_helpers.h"

namespace {

// Pins down the text compare_keymaps returns for two snapshots: empty when they agree, otherwise
// options first, then keys. first_difference cuts that report to one line. The tests start from
// empty_snapshot() and change a few cells or option bytes, so whatever they leave alone has to
// stay out of the report.
TEST(CompareKeymaps, EqualMapsGiveNothing) {
    KeyMapSnapshot a = empty_snapshot();
    set_cell(&a, "B2", ASCII_CODE, {'x'});
    EXPECT_EQ(pipeline::compare_keymaps(a, "a", a, "b"), "");
}

TEST(CompareKeymaps, WhatTheLinkChangesOnPurposeCountsAsEqual) {
    KeyMapSnapshot file = empty_snapshot(), keypad = empty_snapshot();
    // After an E0 prefix, 7C and PRTSC_CODE count as the same byte.
    set_cell(&file, "A0", SCAN_CODE, {0xE0, 0x7C, 0x1C});
    set_cell(&keypad, "A0", SCAN_CODE, {0xE0, PRTSC_CODE, 0x1C});
    file.sysctrl = 0x83;  // bit 7 is never sent
    keypad.sysctrl = 0x03;
    file.mcrctrl = 0x8F;
    keypad.mcrctrl = 0x0F;
    EXPECT_EQ(pipeline::compare_keymaps(file, "map", keypad, "keypad"), "");

    set_cell(&file, "A0", SCAN_CODE, {0x7C});  // keypad * alone is no Print Screen
    // The option bytes still differ in bit 7 alone, which is ignored, so a non-empty report can
    // only come from this cell.
    set_cell(&keypad, "A0", SCAN_CODE, {PRTSC_CODE});
    EXPECT_NE(pipeline::compare_keymaps(file, "map", keypad, "keypad"), "");
}

TEST(CompareKeymaps, ReportNamesKeysKindsContentsAndOptions) {
    KeyMapSnapshot a = empty_snapshot(), b = empty_snapshot();
    set_cell(&a, "B2", SCAN_CODE, {0x1C});
    set_cell(&b, "B2", ASCII_CODE, {'a'});
    set_cell(&a, "spare", SPECIAL_CODE, {NUM_LOCK_CODE});
    // Bit 2 is reported by name, as beep-nop-key, while mcrctrl is reported as a whole hex byte.
    b.sysctrl = 0x07;
    b.mcrctrl = 0x0B;
    EXPECT_EQ(pipeline::compare_keymaps(a, "shop.kmp", b, "keypad"),
              "options beep-nop-key: shop.kmp no, keypad yes\n"
              "options mcrctrl: shop.kmp 0x0F, keypad 0x0B\n"
              "B2 shop.kmp: scan 1C  # (A)\n"
              "B2 keypad: ascii \"a\"\n"
              "spare shop.kmp: special Num\n"
              "spare keypad: no content\n");
}

// What the screen shows of a read-back that differs: the report's first key or option on one line.
TEST(CompareKeymaps, TheFirstDifferenceIsTheReportsFirstKeyOrOption) {
    KeyMapSnapshot a = empty_snapshot(), b = empty_snapshot();
    EXPECT_EQ(pipeline::first_difference(pipeline::compare_keymaps(a, "keypad", b, "the map")), "");
    set_cell(&a, "B2", SCAN_CODE, {0x1C});
    set_cell(&b, "B2", ASCII_CODE, {'a'});
    // A second differing key, which must stay out of the one-line result because B2 comes first.
    set_cell(&b, "C3", ASCII_CODE, {'b'});
    EXPECT_EQ(pipeline::first_difference(pipeline::compare_keymaps(a, "keypad", b, "the map")),
              "key B2 differs: keypad scan 1C, the map ascii \"a\"");
    // Option lines precede key lines, so this displaces B2, which still differs.
    b.sysctrl = 0x07;
    EXPECT_EQ(pipeline::first_difference(pipeline::compare_keymaps(a, "keypad", b, "the map")),
              "option beep-nop-key differs: keypad no, the map yes");
}

}  // namespace
