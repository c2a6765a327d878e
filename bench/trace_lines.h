// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of a --trace file that begin with a character: '>' for each byte sent, '<' for each
// byte received.
#pragma once

#include <cstdio>
#include <string>

inline long trace_lines_starting_with(const std::string& path, char first) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return -1;
    long count = 0;
    char line[64];
    while (fgets(line, sizeof line, f))
        if (line[0] == first) ++count;
    fclose(f);
    return count;
}
