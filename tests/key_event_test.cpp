// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_event.h"

namespace {

// Turns key names into key events with key_from_name and compares the codes that come back. An
// event carries two independent sequences: the scan codes of pressing and releasing the key in
// set1, and the bytes a console program reads in dos. Two helpers copy just the first set1_length
// or dos_length entries into a vector, so one comparison covers both the length and the codes. The
// remaining tests cover refused names and mouse clicks, which carry a cell instead of codes.
std::vector<int> set1_of(const char* name) {
    platform::KeyEvent key;
    EXPECT_TRUE(platform::key_from_name(name, &key)) << name;
    return {key.set1, key.set1 + key.set1_length};
}

std::vector<int> dos_of(const char* name) {
    platform::KeyEvent key;
    EXPECT_TRUE(platform::key_from_name(name, &key)) << name;
    return {key.dos, key.dos + key.dos_length};
}

// A release code is the press code with bit 7 set, so 0x1E comes back as 0x9E. Modifiers wrap the
// key and are released in reverse order: Ctrl+Alt+Del presses 1D, 38 and releases B8, 9D. An E0
// prefix is repeated before the release, and a capital such as "A" brings its own Shift.
TEST(KeyEvent, CarriesTheSetOneCodesOfARealKeyboard) {
    struct Case {
        const char* name;
        std::vector<int> set1;
    } cases[] = {
        {"a", {0x1E, 0x9E}},
        {"A", {0x2A, 0x1E, 0x9E, 0xAA}},
        {"!", {0x2A, 0x02, 0x82, 0xAA}},
        {"Space", {0x39, 0xB9}},
        {"Up", {0xE0, 0x48, 0xE0, 0xC8}},
        {"Alt+N", {0x38, 0x31, 0xB1, 0xB8}},
        {"Ctrl+A", {0x1D, 0x1E, 0x9E, 0x9D}},
        {"F1", {0x3B, 0xBB}},
        {"F11", {0x57, 0xD7}},
        {"Esc", {0x01, 0x81}},
        {"Shift", {0x2A, 0xAA}},
        {"PrtSc", {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}},
        {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {"KP*", {0x37, 0xB7}},
        {"KPEnter", {0xE0, 0x1C, 0xE0, 0x9C}},
        {"KP/", {0xE0, 0x35, 0xE0, 0xB5}},
        {"KP1", {0x4F, 0xCF}},
        {"Ctrl+Left", {0x1D, 0xE0, 0x4B, 0xE0, 0xCB, 0x9D}},
        {"Shift+Tab", {0x2A, 0x0F, 0x8F, 0xAA}},
        {"Ctrl+Alt+Del", {0x1D, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8, 0x9D}},
        {"Alt+F4", {0x38, 0x3E, 0xBE, 0xB8}},
    };
    for (const Case& c : cases) EXPECT_EQ(set1_of(c.name), c.set1) << c.name;
}

// An extended key gives a zero and then its code, while an empty list means that the console reads
// nothing. Ctrl+Alt+Del shows the precedence: it gives 0xA3, not the 0x93 of Ctrl+Del.
TEST(KeyEvent, CarriesTheBytesTheConsoleReads) {
    struct Case {
        const char* name;
        std::vector<int> dos;
    } cases[] = {
        {"a", {'a'}},
        {"Enter", {0x0D}},
        {"Backspace", {0x08}},
        {"Up", {0, 72}},
        {"Alt+X", {0, 45}},
        {"Alt+L", {0, 38}},
        {"F10", {0, 68}},
        {"F12", {0, 134}},
        {"Del", {0, 83}},
        {"Ctrl+Z", {26}},
        {"0x81", {0x81}},
        {"Shift", {}},
        {"PrtSc", {}},
        {"KP*", {'*'}},
        {"Ctrl+Backspace", {0x7F}},
        {"KP1", {'1'}},
        {"KP/", {'/'}},
        {"KPEnter", {0x0D}},
        // The PC's extended codes of modified keys; Alt before Ctrl before Shift.
        {"Ctrl+Left", {0, 0x73}},
        {"Ctrl+Right", {0, 0x74}},
        {"Ctrl+Home", {0, 0x77}},
        {"Ctrl+End", {0, 0x75}},
        {"Ctrl+PgUp", {0, 0x84}},
        {"Ctrl+PgDn", {0, 0x76}},
        {"Ctrl+Up", {0, 0x8D}},
        {"Ctrl+Ins", {0, 0x92}},
        {"Ctrl+Del", {0, 0x93}},
        {"Alt+Left", {0, 0x9B}},
        {"Alt+End", {0, 0x9F}},
        {"Shift+Left", {0, 75}},
        {"Shift+Tab", {0, 0x0F}},
        {"Ctrl+Tab", {0, 0x94}},
        {"Shift+F1", {0, 84}},
        {"Ctrl+F10", {0, 103}},
        {"Alt+F12", {0, 140}},
        {"Ctrl+Alt+Del", {0, 0xA3}},
        {"Shift+Ctrl+F11", {0, 137}},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_of(c.name), c.dos) << c.name;
}

// A modifier may stand alone, as "Shift" does above, but one with a trailing plus needs a key
// after it. A click needs both coordinates and nothing behind them.
TEST(KeyEvent, UnknownNamesAreRefused) {
    platform::KeyEvent key;
    for (const char* name :
         {"", "Alt+1", "F13", "F0", "Ctrl+1", "0xZZ", "Hyper", "Ctrl+", "Click:1", "Click:1,2x"})
        EXPECT_FALSE(platform::key_from_name(name, &key)) << name;
}

TEST(KeyEvent, AClickHasACellAndNoKeyCodes) {
    platform::KeyEvent key;
    // The fields below mean something just when the name was accepted, so a refusal ends the test
    // here.
    ASSERT_TRUE(platform::key_from_name("DoubleClick:20,5", &key));
    EXPECT_EQ(key.mouse, platform::MouseClick::kDoubleClick);
    EXPECT_EQ(key.mouse_x, 20);
    EXPECT_EQ(key.mouse_y, 5);
    EXPECT_EQ(key.dos_length, 0);
    EXPECT_EQ(key.set1_length, 0);
}

}  // namespace
