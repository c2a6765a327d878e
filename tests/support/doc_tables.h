// SPDX-License-Identifier: GPL-3.0-or-later
// The README's and the manual page's text, and the rows of a Markdown table in it, for the tests
// that hold the documents to the program's tables.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// A document of the source tree ("README.md", "doc/vrn718.1").
inline std::string read_doc(const char* name) {
    std::string text = read_text(std::string(VRN_SOURCE_DIR) + "/" + name);
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

// The cells of each row of the first Markdown table, header and rule left out; a cell keeps the
// blanks around its text.
inline std::vector<std::vector<std::string>> table_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    int seen = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind('|', 0) != 0) continue;
        if (seen++ < 2) continue;
        std::vector<std::string> cells;
        std::istringstream parts(line.substr(1));
        for (std::string cell; std::getline(parts, cell, '|');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}
