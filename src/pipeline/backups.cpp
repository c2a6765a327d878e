// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/backups.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "files/keymap_text.h"
#include "platform/os/file_replace.h"
#include "platform/os/printable_name.h"
#include "platform/os/safe_path.h"
#include "platform/os/state_folder.h"

namespace pipeline {
namespace {

namespace fs = std::filesystem;

// The most names save_backup() tries for one label and second: the plain one first, then "-2" up
// to "-100".
constexpr int kMostPerSecond = 100;

std::string utc_stamp() {
    time_t now = time(nullptr);
    tm utc;
    gmtime_r(&now, &utc);
    // The sizeof of the literal counts its closing NUL, so the 16 characters of a stamp fit
    // exactly.
    char stamp[sizeof "20250314T101502Z"];
    strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

std::string keypad_name(const std::string& device) {
    if (device.empty()) return "sim";
    std::string name = fs::path(device).filename().string();
    // The dot stays here, unlike in the host's part of the label; a device file "raw:1" becomes
    // "raw_1".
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
    // The zeroed buffer and the byte held back keep the name terminated even when gethostname()
    // cuts a long one off without a NUL.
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
    // Collects the folders made for this backup, so that each failure below can hand them to
    // remove_created_folders().
    std::vector<std::string> created;
    if (!platform::make_private_folders(folder, error, &created)) {
        platform::remove_created_folders(created);
        return false;
    }
    std::string text = format_keymap_text(map);
    // The stamp is taken once, before the loop: later tries differ only in their number, even when
    // the clock moves on to the next second meanwhile.
    std::string base = folder + "/" + label + "-" + utc_stamp();
    for (int number = 1; number <= kMostPerSecond; ++number) {
        *path = base + (number == 1 ? "" : "-" + std::to_string(number)) + ".txt";
        FileWriteResult result =
            write_new_file(path->c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                           text.size(), FILE_PRIVATE);
        if (result == FILE_WRITE_OK) return true;
        // Only a name already taken leads to the next number; another error would meet the next
        // name too. The message is built from errno before the folders are removed, since that may
        // change errno.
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

}  // namespace pipeline
