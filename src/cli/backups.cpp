#include "cli/backups.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <tuple>

#include <unistd.h>

#include "cli/options.h"
#include "files/keymap_text.h"
#include "platform/file_replace.h"
#include "platform/printable_name.h"
#include "platform/safe_path.h"
#include "platform/state_folder.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

constexpr int kMostPerSecond = 100;

std::string utc_stamp() {
    time_t now = time(nullptr);
    tm utc;
    gmtime_r(&now, &utc);
    char stamp[sizeof "20250314T101502Z"];
    strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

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

std::string keypad_name(const std::string& device) {
    if (device.empty()) return "sim";
    std::string name = fs::path(device).filename().string();
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') c = '_';
    return name.empty() ? "device" : name;
}

}  // namespace

std::string backup_folder() {
    std::string state = platform::state_folder();
    return state.empty() ? "" : state + "/backups";
}

std::string backup_label(const std::string& device, const std::string& chosen) {
    if (!chosen.empty()) return chosen;
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    std::string name(host, strcspn(host, "."));
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
    return (name.empty() ? "host" : name) + "-" + keypad_name(device);
}

bool save_backup(const KeyMapSnapshot& map, const std::string& label, std::string* path,
                 std::string* error) {
    std::string folder = backup_folder();
    if (folder.empty()) {
        *error = std::string("no place for backups: ") + platform::kNoStateFolderHint;
        return false;
    }
    std::vector<std::string> created;
    if (!platform::make_private_folders(folder, error, &created)) {
        platform::remove_created_folders(created);
        return false;
    }
    std::string text = format_keymap_text(map);
    std::string base = folder + "/" + label + "-" + utc_stamp();
    for (int number = 1; number <= kMostPerSecond; ++number) {
        *path = base + (number == 1 ? "" : "-" + std::to_string(number)) + ".txt";
        FileWriteResult result =
            write_new_file(path->c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                           text.size(), FILE_PRIVATE);
        if (result == FILE_WRITE_OK) return true;
        if (result == FILE_WRITE_ERROR && errno == EEXIST) continue;
        *error = platform::path_error(*path, errno);
        platform::remove_created_folders(created);
        return false;
    }
    *error = platform::printable_name(base) + ".txt: " + std::to_string(kMostPerSecond) +
             " backups within one second";
    platform::remove_created_folders(created);
    return false;
}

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
