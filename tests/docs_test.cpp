// SPDX-License-Identifier: GPL-3.0-or-later
// What the README and the manual page tell a technician about keys, codes and the panel's
// abbreviations, checked against the program's own tables.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "core/model/labels.h"
#include "platform/terminal/cp437.h"
#include "screen/screen_keys.h"
#include "support/doc_tables.h"

namespace {

// The text from a heading line to the next heading of the same kind.
std::string section(const std::string& doc, const std::string& heading) {
    size_t start = doc.find(heading + "\n");
    EXPECT_NE(start, std::string::npos) << heading;
    if (start == std::string::npos) return "";
    std::string marker = "\n" + heading.substr(0, heading.find(' ') + 1);
    size_t end = doc.find(marker, start + heading.size());
    return doc.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The texts between backticks.
std::vector<std::string> backticked(const std::string& cell) {
    std::vector<std::string> found;
    for (size_t open = cell.find('`'); open != std::string::npos;) {
        size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        found.push_back(cell.substr(open + 1, close - open - 1));
        open = cell.find('`', close + 1);
    }
    return found;
}

// The comma-separated items of a cell or a line.
std::vector<std::string> items(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream parts(text);
    for (std::string item; std::getline(parts, item, ',');) {
        size_t first = item.find_first_not_of(' ');
        size_t last = item.find_last_not_of(' ');
        if (first != std::string::npos) found.push_back(item.substr(first, last - first + 1));
    }
    return found;
}

std::vector<uint8_t> hex_bytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return bytes;
}

// A key named in the docs (A, 7, F9, F12) and the label the program gives its code.
bool label_names_key(const std::string& key, uint8_t code) {
    std::string label = HostScan_Asc[code];
    return label == "(" + key + ")" || label == key + "." || label == key;
}

TEST(Docs, TheScanCodeTableAgreesWithThePanelsLabels) {
    std::string text = section(read_doc("README.md"), "### Scan codes in `scan` lines");
    auto rows = table_rows(text);
    ASSERT_GE(rows.size(), 20u);
    int checked = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 3u) << row[0];
        std::string codes = row[1];
        std::vector<std::string> listed = items(codes);
        if (!listed.empty() && listed[0].find(" `") != std::string::npos &&
            listed[0].find('`') > 0) {
            // "A `1C`, B `32`, ...": each key's code carries the key's own label.
            for (const std::string& item : listed) {
                std::string key = item.substr(0, item.find(' '));
                uint8_t code = hex_bytes(backticked(item).at(0))[0];
                EXPECT_TRUE(label_names_key(key, code))
                    << key << " is given " << backticked(item).at(0) << ", labelled "
                    << HostScan_Asc[code];
                ++checked;
            }
            continue;
        }
        // "`E0 75`, `E0 72`" against "`0E0 UpA`, `0E0 DnA`": byte for byte.
        std::vector<std::string> code_list = backticked(codes), panel_list = backticked(row[2]);
        ASSERT_EQ(code_list.size(), panel_list.size()) << row[0];
        for (size_t i = 0; i < code_list.size(); ++i, ++checked) {
            std::vector<uint8_t> bytes = hex_bytes(code_list[i]);
            std::istringstream labels(panel_list[i]);
            for (uint8_t byte : bytes) {
                std::string label;
                labels >> label;
                EXPECT_EQ(label, HostScan_Asc[byte]) << row[0] << ": " << code_list[i];
            }
        }
    }
    EXPECT_GE(checked, 80) << "every letter, digit, F-key and the others";
}

// The manual page's short list of common codes: a letter, digit or F-key by its label, every
// other key as the README's table gives it.
TEST(Docs, TheManualPagesCommonCodesAreTheReadmes) {
    auto rows = table_rows(section(read_doc("README.md"), "### Scan codes in `scan` lines"));
    // The README's code of a key named in the first column of a row ("left Shift, right Shift").
    auto readme_code = [&rows](const std::string& key) -> std::string {
        for (const auto& row : rows) {
            std::string names = row[0].substr(0, row[0].find(" ("));
            std::vector<std::string> keys = items(names), codes = backticked(row[1]);
            for (size_t i = 0; i < keys.size() && i < codes.size(); ++i)
                if (keys[i] == key) return codes[i];
        }
        return "";
    };
    std::string page = read_doc("doc/vrn718.1");
    size_t start = page.find("Common codes: ");
    ASSERT_NE(start, std::string::npos);
    std::string list = page.substr(start + 14, page.find(".\n", start) - start - 14);
    for (char& c : list)
        if (c == '\n') c = ' ';
    std::vector<std::string> entries = items(list);
    ASSERT_GE(entries.size(), 25u);
    for (const std::string& entry : entries) {
        // "Enter 5A", "Page Up E0 7D": the code is the last word, or E0 and the last word.
        size_t last = entry.rfind(' ');
        std::string code = entry.substr(last + 1), key = entry.substr(0, last);
        if (key.size() > 3 && key.compare(key.size() - 3, 3, " E0") == 0) {
            code.insert(0, "E0 ");
            key.resize(key.size() - 3);
        }
        if (code.size() == 2 && label_names_key(key, hex_bytes(code)[0])) continue;
        EXPECT_EQ(readme_code(key), code) << entry;
    }
}

TEST(Docs, TheAbbreviationsAreTheLabelsOfTheirBytes) {
    std::string readme = read_doc("README.md");
    auto rows = table_rows(section(readme, "### What the panel's abbreviations mean"));
    ASSERT_GE(rows.size(), 7u);
    for (const auto& row : rows) {
        std::vector<std::string> labels = backticked(row[0]), bytes = backticked(row[1]);
        ASSERT_EQ(labels.size(), bytes.size()) << row[0];
        for (size_t i = 0; i < labels.size(); ++i) {
            if (labels[i] == "xNN") continue;
            EXPECT_EQ(labels[i], HostScan_Asc[hex_bytes(bytes[i])[0]]) << row[0];
        }
    }
    // The same in the manual page: ".B 0E0" and then "byte E0: ...".
    std::string page = read_doc("doc/vrn718.1");
    int entries = 0;
    std::istringstream page_lines(page);
    std::string names;
    for (std::string line; std::getline(page_lines, line); names.clear()) {
        if (line.rfind(".B ", 0) != 0 || !std::getline(page_lines, names)) continue;
        if (names.rfind("byte ", 0) != 0 && names.rfind("bytes ", 0) != 0) continue;
        std::string codes =
            names.substr(names.find(' ') + 1, names.find(':') - names.find(' ') - 1);
        std::vector<std::string> label_list = items(line.substr(3)), code_list = items(codes);
        ASSERT_EQ(label_list.size(), code_list.size()) << line;
        for (size_t i = 0; i < label_list.size(); ++i, ++entries)
            EXPECT_EQ(label_list[i], HostScan_Asc[hex_bytes(code_list[i])[0]]) << line;
    }
    EXPECT_GE(entries, 7);

    // What an ASCII content shows for Enter, the delay and the layer separator.
    EXPECT_NE(readme.find("left arrow (←), the delay as π and the layer separator as Γ"),
              std::string::npos);
    EXPECT_EQ(platform::cp437_to_unicode(27), U'←');
    EXPECT_EQ(platform::cp437_to_unicode(DELAY_CODE), U'π');
    EXPECT_EQ(platform::cp437_to_unicode(LAYER_SEP), U'Γ');
}

TEST(Docs, KeyNumbersAndTheSpareCellAreAsTheKeypadHasThem) {
    std::string text = section(read_doc("README.md"), "### Which key is which");
    int checked = 0;
    for (size_t at = text.find(" is "); at != std::string::npos; at = text.find(" is ", at + 1)) {
        if (at < 2 || !isdigit(static_cast<unsigned char>(text[at + 4]))) continue;
        std::string key = text.substr(at - 2, 2);
        if (key[0] < 'A' || key[0] > 'K' || key[1] < '0' || key[1] > '5') continue;
        int cell = position_key(std::stoi(text.substr(at + 4)));
        EXPECT_EQ(cell, ((key[1] - '0') << 8) + (key[0] - 'A')) << key;
        ++checked;
    }
    EXPECT_GE(checked, 4);
    EXPECT_EQ(position_key(87), (5 << 8) + 10) << "K5's number";
    int spare = 0;
    for (int k = 0; k < KEY_NUMBERS; ++k)
        if (position_key(k) == (SPARE_ROW << 8) + SPARE_COL) ++spare;
    EXPECT_EQ(spare, 62);
    EXPECT_NE(text.find("The other 62 key numbers have no key at all"), std::string::npos);
    EXPECT_NE(text.find("every byte on it costs 62 bytes of keypad memory"), std::string::npos);
}

// Every key of the screen's table is in the README's part for its window, by its name there: the
// key map's arrows as "Arrows", a double click as "double click".
TEST(Docs, TheReadmesKeysAreTheScreensKeys) {
    std::string readme = read_doc("README.md");
    const struct {
        uint8_t windows;
        std::string text;
    } parts[] = {
        {KEY_MAP_WINDOW, section(readme, "### The key map (navigator)")},
        {LINE_EDITORS, section(readme, "### The line editors (scan codes, ASCII)")},
        {SPECIAL_EDITOR_WINDOW, section(readme, "### The special-code editor")},
        {OPTIONS_WINDOW, section(readme, "### The options window (Alt+G)")},
    };
    for (const SCREEN_KEY& key : SCREEN_KEYS) {
        std::string name = key_name(key.keycode);
        for (const auto& part : parts) {
            if (!(key.windows & part.windows)) continue;
            std::string shown = name;
            if (part.windows == KEY_MAP_WINDOW && key.action >= KEY_ACTION::MOVE_UP &&
                key.action <= KEY_ACTION::MOVE_RIGHT)
                shown = "Arrows";
            if (key.keycode == KEY_DOUBLE_CLICK) shown = "double click";
            EXPECT_NE(part.text.find(shown), std::string::npos)
                << name << " in the README's part for windows " << int(part.windows);
        }
    }
}

}  // namespace
