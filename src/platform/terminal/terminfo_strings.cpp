// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminfo_strings.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include <cctype>
#include <cstring>

namespace platform {
namespace {

// Looks up string capabilities through one replaceable function pointer and fills in a number only
// after the sequence's shape has been checked. terminfo_with_number runs the whole path: lookup,
// takes_only_numbers, tiparm, then padded, which collects what tputs sends. The default lookup
// folds tigetstr's two failure answers into nullptr, so callers test for one value.
const char* curses_string(const char* name) {
    const char* s = tigetstr(name);
    // (char*)-1 is curses' answer for a name that is no string capability: the cast is its.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

TerminfoLookup lookup = curses_string;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A printf-like conversion after its %: [:][flags][width][.precision] and d, o, x or X. `at`
// points behind the %; it is left behind the conversion.
bool number_conversion(const char*& at) {
    // Works on a copy, so a failed match leaves `at` where it was.
    const char* p = at;
    if (*p == ':') ++p;
    while (*p == '-' || *p == '+' || *p == '#' || *p == ' ') ++p;
    while (is_digit(*p)) ++p;
    if (*p == '.') {
        ++p;
        while (is_digit(*p)) ++p;
    }
    // strchr also finds the terminating zero, so the end of the string needs its own test.
    if (*p == 0 || !strchr("doxX", *p)) return false;
    at = p + 1;
    return true;
}

}  // namespace

void set_terminfo_lookup(TerminfoLookup replacement) {
    // Null brings the curses lookup back; `lookup` itself is never null.
    lookup = replacement ? replacement : curses_string;
}

const char* terminfo_string(const char* name) {
    return lookup(name);
}

std::map<std::string, std::string> terminfo_strings_of(const std::vector<std::string>& names) {
    std::map<std::string, std::string> strings;
    for (const std::string& name : names)
        if (const char* s = terminfo_string(name.c_str())) strings[name] = s;
    return strings;
}

bool takes_only_numbers(const char* sequence, int numbers) {
    for (const char* at = sequence; *at;) {
        if (*at++ != '%') continue;
        char c = *at;
        if (c == 0) return false;
        if (strchr("%c+-*/m&|^=<>AO!~i?te;", c)) {
            ++at;
        } else if (c == 'p') {
            // With `numbers` 1, %p1 passes and %p2 fails because 2 > 1.
            if (!is_digit(at[1]) || at[1] < '1' || at[1] - '0' > numbers) return false;
            at += 2;
        } else if (c == 'P' || c == 'g') {
            if (!isalpha(static_cast<unsigned char>(at[1]))) return false;
            at += 2;
        } else if (c == '\'') {
            if (at[1] == 0 || at[2] != '\'') return false;
            at += 3;
        } else if (c == '{') {
            ++at;
            while (is_digit(*at)) ++at;
            if (*at++ != '}') return false;
        } else if (!number_conversion(at)) {
            return false;  // %s, %l and anything the language does not have
        }
    }
    return true;
}

std::string terminfo_with_number(const char* name, int value) {
    const char* sequence = terminfo_string(name);
    // The check must come before tiparm, which takes its arguments untyped: a %s would read the
    // int as a pointer.
    if (!sequence || !takes_only_numbers(sequence, 1)) return "";
    const char* with_value = tiparm(sequence, value);
    return with_value ? padded(with_value) : "";
}

std::string padded(const char* sequence) {
    // tputs takes a plain function pointer, so the lambda cannot capture; it reaches the local
    // string through this static.
    static std::string* out;
    std::string bytes;
    out = &bytes;
    tputs(sequence, 1, [](int c) {
        out->push_back(static_cast<char>(c));
        return c;
    });
    return bytes;
}

}  // namespace platform
