#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_event.h"

namespace {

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
    };
    for (const Case& c : cases) EXPECT_EQ(set1_of(c.name), c.set1) << c.name;
}

TEST(KeyEvent, CarriesTheBytesTheConsoleReads) {
    struct Case {
        const char* name;
        std::vector<int> dos;
    } cases[] = {
        {"a", {'a'}},       {"Enter", {0x0D}},  {"Backspace", {0x08}},      {"Up", {0, 72}},
        {"Alt+X", {0, 45}}, {"Alt+L", {0, 38}}, {"F10", {0, 68}},           {"F12", {0, 134}},
        {"Del", {0, 83}},   {"Ctrl+Z", {26}},   {"0x81", {0x81}},           {"Shift", {}},
        {"PrtSc", {}},      {"KP*", {'*'}},     {"Ctrl+Backspace", {0x7F}},
    };
    for (const Case& c : cases) EXPECT_EQ(dos_of(c.name), c.dos) << c.name;
}

TEST(KeyEvent, UnknownNamesAreRefused) {
    platform::KeyEvent key;
    for (const char* name : {"", "Alt+1", "F13", "F0", "Ctrl+1", "0xZZ", "Hyper"})
        EXPECT_FALSE(platform::key_from_name(name, &key)) << name;
}

}  // namespace
