#include "cli/map_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/keymap_text.h"
#include "core/keymap.h"
#include "files/file_replace.h"
#include "files/image.h"
#include "files/load.h"

namespace cli {
namespace {

// Far more than any text key map needs; a bigger file is not one.
constexpr long kMaxTextSize = 1 << 20;

bool ends_with(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool load_image_file(FILE* file, const std::string& path, KeyMapSnapshot* snapshot,
                     std::string* error) {
    uint8_t image[DISK_BUFF_SIZE];
    if (read_disk_image(file, image) != DISK_READ_OK) {
        *error = path + ": not a key map file (no end marker within its first " +
                 std::to_string(DISK_BUFF_SIZE) + " bytes)";
        return false;
    }
    *snapshot = snapshot_from_image(image, DISK_BUFF_SIZE, FILE_SCAN_LIMIT, false);
    return true;
}

bool load_text_file(FILE* file, const std::string& path, KeyMapSnapshot* snapshot,
                    std::string* error) {
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, n);
        if (static_cast<long>(text.size()) > kMaxTextSize) {
            *error = path + ": too large for a key map";
            return false;
        }
    }
    if (ferror(file)) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    return parse_keymap_text(text, path, snapshot, error);
}

}  // namespace

void start_empty_keymap() {
    reset_keymap();
    init_kb_map_table();
    max_memory_value = KEYPAD_CONTENT_MEMORY;
    left_memory_value = KEYPAD_CONTENT_MEMORY;
}

KeyMapSnapshot snapshot_from_image(const uint8_t* image, int size, int scan_limit,
                                   bool readout_conversion) {
    start_empty_keymap();
    parse_disk_buff(image, size, scan_limit, readout_conversion);
    return take_snapshot();
}

bool load_map(const std::string& path, KeyMapSnapshot* snapshot, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    int first = fgetc(file);
    bool loaded;
    if (first == MARK_CONFIG) {
        ungetc(first, file);
        loaded = load_image_file(file, path, snapshot, error);
    } else {
        if (first != EOF) ungetc(first, file);
        loaded = load_text_file(file, path, snapshot, error);
    }
    fclose(file);
    return loaded;
}

bool save_map(const std::string& path, const KeyMapSnapshot& snapshot, std::string* error) {
    if (path.empty()) {
        *error = "an empty file name";
        return false;
    }
    FileWriteResult result;
    if (ends_with(path, ".txt")) {
        std::string text = format_keymap_text(snapshot);
        result = write_file_replacing(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                                      text.size());
    } else {
        start_empty_keymap();
        apply_snapshot(snapshot);
        uint8_t image[DISK_BUFF_SIZE];
        int length = sort_disk_buff(image, DISK_BUFF_SIZE);
        if (length < 0) {
            *error = path + ": the key map is too large for a key map file (" +
                     std::to_string(DISK_BUFF_SIZE) + " bytes at most); nothing was written";
            return false;
        }
        result = write_file_replacing(path.c_str(), image, static_cast<size_t>(length));
    }
    if (result == FILE_WRITE_OK) return true;
    *error = path + (result == FILE_CANNOT_OPEN ? ": cannot be created: " : ": write failed: ") +
             strerror(errno) + (result == FILE_CANNOT_OPEN ? "" : "; the old file is kept");
    return false;
}

}  // namespace cli
