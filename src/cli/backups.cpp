#include "cli/backups.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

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

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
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

bool parse_backup_name(const std::string& name, BackupName* parsed) {
    constexpr std::string_view kEnding = ".txt";
    constexpr size_t kStampLength = 16;
    std::string_view rest(name);
    if (!rest.ends_with(kEnding)) return false;
    rest.remove_suffix(kEnding.size());
    int number = 1;
    size_t dash = rest.rfind('-');
    if (dash != std::string_view::npos && rest.size() - dash - 1 <= 3 &&
        all_digits(rest.substr(dash + 1))) {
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

}  // namespace cli
