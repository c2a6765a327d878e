// SPDX-License-Identifier: GPL-3.0-or-later
// Which terminfo strings the program uses: only those whose parameters are the numbers it passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/terminal/terminfo_strings.h"

namespace {

struct ShapeCase {
    const char* sequence;
    int numbers;
    bool used;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.sequence)) << " with " << c.numbers;
}

const ShapeCase kShapeCases[] = {
    {"\033[%p1%d q", 1, true},  // xterm's Ss
    {"\033[?25h", 0, true},
    {"100%%", 0, true},
    {"\033[%i%p1%d;%p2%dH", 2, true},  // cup
    {"\033[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d%;m", 1, true},
    {"%p1%'a'%+%c%p1%:-3x%Pa%ga%2.3d%A%O%!%~%&%|%^%=%>%m%*%-", 1, true},
    {"\033[%p1%s q", 1, false},  // a string where a number is passed
    {"\033[%p1%:-10s q", 1, false},
    {"%p1%l%d", 1, false},
    {"\033[%p2%d q", 1, false},  // a parameter that is not passed
    {"\033[%p1%d q", 0, false},
    {"%p0%d", 1, false},
    {"%{12", 1, false},
    {"%'a", 1, false},
    {"%z", 1, false},
    {"trailing %", 0, false},
    {"%5", 1, false},
};

class TerminfoShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TerminfoShape, OnlyNumbersThatArePassed) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(platform::takes_only_numbers(c.sequence, c.numbers), c.used);
}

INSTANTIATE_TEST_SUITE_P(Each, TerminfoShape, ::testing::ValuesIn(kShapeCases));

// A description's Ss that takes a string is not used: nothing is sent for it, and nothing
// crashes (tiparm would read the number as a pointer).
TEST(TerminfoStrings, AStringOfAnotherShapeIsLeftUnused) {
    static const char* ss;
    platform::set_terminfo_lookup(
        [](const char* name) { return strcmp(name, "Ss") == 0 ? ss : nullptr; });
    ss = "\033[%p1%s q";
    EXPECT_EQ(platform::terminfo_with_number("Ss", 3), "");
    ss = "\033[%p1%d q";
    EXPECT_EQ(platform::terminfo_with_number("Ss", 3), "\033[3 q");
    EXPECT_EQ(platform::terminfo_with_number("Se", 3), "");
    platform::set_terminfo_lookup(nullptr);
}

}  // namespace
