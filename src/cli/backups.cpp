#include "cli/backups.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <tuple>

namespace cli {
namespace {

namespace fs = std::filesystem;

// A backup's name read back: its time stamp and its number within that second (1 for the
// first); false for any other file.
bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// NAME-YYYYMMDDTHHMMSSZ.txt or NAME-YYYYMMDDTHHMMSSZ-N.txt, N of one to three digits.
bool parse_backup_name(const std::string& name, std::string* stamp, int* number) {
    constexpr std::string_view kEnding = ".txt";
    constexpr size_t kStampLength = 16;
    std::string_view rest(name);
    if (!rest.ends_with(kEnding)) return false;
    rest.remove_suffix(kEnding.size());
    *number = 1;
    size_t dash = rest.rfind('-');
    if (dash != std::string_view::npos && rest.size() - dash - 1 <= 3 &&
        all_digits(rest.substr(dash + 1))) {
        *number = std::stoi(std::string(rest.substr(dash + 1)));
        rest = rest.substr(0, dash);
    }
    if (rest.size() < kStampLength + 2) return false;
    std::string_view found = rest.substr(rest.size() - kStampLength);
    if (rest[rest.size() - kStampLength - 1] != '-' || !all_digits(found.substr(0, 8)) ||
        found[8] != 'T' || !all_digits(found.substr(9, 6)) || found[15] != 'Z')
        return false;
    *stamp = std::string(found);
    return true;
}

}  // namespace

bool list_backups(std::vector<std::string>* paths, std::string* error) {
    paths->clear();
    std::string folder = backup_folder();
    std::error_code ec;
    if (folder.empty() || !fs::exists(folder, ec)) return true;
    struct Found {
        std::string stamp;
        int number;
        std::string path;
    };
    std::vector<Found> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        Found backup;
        if (it->is_regular_file() &&
            parse_backup_name(it->path().filename().string(), &backup.stamp, &backup.number)) {
            backup.path = it->path().string();
            found.push_back(backup);
        }
    }
    if (ec) {
        *error = folder + ": " + ec.message();
        return false;
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.stamp, a.number, a.path) > std::tie(b.stamp, b.number, b.path);
    });
    for (const Found& backup : found) paths->push_back(backup.path);
    return true;
}

}  // namespace cli
