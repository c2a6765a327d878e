// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/backups.h"

#include <algorithm>
#include <string_view>

namespace cli {
namespace {

// Reads a backup's file name from its end towards its front: the ending, an optional number, then
// the stamp, with what is left as the label. The output is written only once every check has
// passed.
bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool parse_backup_name(const std::string& name, BackupName* parsed) {
    constexpr std::string_view kEnding = ".txt";
    constexpr size_t kStampLength = 16;
    std::string_view rest(name);
    if (!rest.ends_with(kEnding)) return false;
    rest.remove_suffix(kEnding.size());
    int number = 1;
    // A stamp has 16 characters after its dash, too many for a number, so "pad-20240102T030405Z"
    // keeps number 1.
    size_t dash = rest.rfind('-');
    if (dash != std::string_view::npos && rest.size() - dash - 1 <= 3 &&
        all_digits(rest.substr(dash + 1))) {
        // At most three digits reach std::stoi, so it cannot throw.
        number = std::stoi(std::string(rest.substr(dash + 1)));
        rest = rest.substr(0, dash);
    }
    if (rest.size() < kStampLength + 2) return false;
    std::string_view found = rest.substr(rest.size() - kStampLength);
    if (rest[rest.size() - kStampLength - 1] != '-' || !all_digits(found.substr(0, 8)) ||
        found[8] != 'T' || !all_digits(found.substr(9, 6)) || found[15] != 'Z')
        return false;
    *parsed = {std::string(rest.substr(0, rest.size() - kStampLength - 1)), std::string(found),
               number};
    return true;
}

}  // namespace cli
