// SPDX-License-Identifier: GPL-3.0-or-later
// What names the case of a table in test names and failure messages.
#pragma once

#include <string>
#include <vector>

// "Down Down Space"; "no keys" for none.
inline std::string key_names(const std::vector<const char*>& keys) {
    if (keys.empty()) return "no keys";
    std::string names;
    for (const char* key : keys) names += (names.empty() ? "" : " ") + std::string(key);
    return names;
}
