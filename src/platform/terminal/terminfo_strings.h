// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal description's strings, read through one lookup, and used only in the shape the
// program gives them. A description is anyone's file (~/.terminfo, $TERMINFO): a string whose
// parameters are not the numbers the program passes (a %s, a %l, a fourth parameter where one is
// passed) is left unused, as if the description did not have it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

// tigetstr by default; a test or a fuzz target puts a table of its own in its place.
using TerminfoLookup = const char* (*)(const char* name);
void set_terminfo_lookup(TerminfoLookup lookup);

// The string capability `name`, or nullptr where the description has none (or cancels it).
const char* terminfo_string(const char* name);

// The string capabilities among `names` that the description has, by name.
std::map<std::string, std::string> terminfo_strings_of(const std::vector<std::string>& names);

// Whether `sequence` takes at most `numbers` parameters and only as numbers: no %s or %l, no
// %p beyond them, nothing the terminfo language does not have.
bool takes_only_numbers(const char* sequence, int numbers);

// The string capability `name` with the number `value` for its one parameter; empty where the
// description has none or one of another shape.
std::string terminfo_with_number(const char* name, int value);

// A terminfo string as tputs sends it: its padding ("$<50>" on a VT100) becomes the pause or the
// pad bytes it asks for, never text.
std::string padded(const char* sequence);

}  // namespace platform
