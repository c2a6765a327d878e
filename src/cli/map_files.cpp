// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/map_files.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/model/keymap.h"
#include "files/image.h"
#include "files/keymap_text.h"
#include "files/load.h"
#include "files/text_form.h"
#include "pipeline/keymap_sets.h"
#include "platform/os/file_replace.h"
#include "platform/os/printable_name.h"
#include "platform/os/safe_path.h"
#include "platform/os/stop.h"
#include "platform/os/unique_fd.h"

namespace cli {
namespace {

// Loads a key map from a file or standard input and writes one out, as an image or as text.
// Reading goes through a MapFile, which opens the stream and looks at its first byte; the form
// found there picks the image or the text reader. Saving builds all the bytes in memory before
// write_output touches the destination, so a map that cannot be converted leaves an old file
// alone. Failures come back as a message in `error`, or in the returned list for map_mistakes.
bool ends_with(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Fills `snapshot` only when the whole image was read; on failure it stays as it was and `error`
// is set.
bool load_image_file(FILE* file, const std::string& name, KeyMapSnapshot* snapshot,
                     std::string* error) {
    uint8_t image[DISK_BUFF_SIZE];
    if (read_disk_image(file, image) == DISK_READ_OK) {
        *snapshot = pipeline::snapshot_from_image(image, DISK_BUFF_SIZE, FILE_SCAN_LIMIT, false);
        return true;
    }
    // The stream error is tested first because errno describes the failure only then. After it,
    // end of file means the data ran out before the marker, and neither flag means the buffer
    // filled up without one.
    if (ferror(file))
        *error = name + ": " + strerror(errno);
    else if (feof(file))
        *error = name + ": the key map file is cut short: it ends before its end marker";
    else
        *error = name + ": not a key map file (no end marker within its first " +
                 std::to_string(DISK_BUFF_SIZE) + " bytes)";
    return false;
}

bool read_text(FILE* file, const std::string& name, std::string* text, std::string* error) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) {
        text->append(chunk, n);
        // Tested after each chunk, so an endless standard input stops at most one chunk past the
        // limit. A text of exactly TEXT_FORM_MAX_SIZE bytes still passes.
        if (text->size() > TEXT_FORM_MAX_SIZE) {
            *error = name + ": too large for a key map";
            return false;
        }
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (!ferror(file)) return true;
    *error = name + ": " + strerror(errno);
    return false;
}

// An open map file and what its first byte says it is.
class MapFile {
  public:
    // Leaves ok_ false and sets `error` unless the stream opened, holds at least one byte and
    // begins like one of the two forms. Callers must ask ok() before they use form() or file().
    MapFile(const std::string& path, std::string* error) : name_(shown_name(path, false)) {
        bool standard = path == kStandardStream;
        // Only a regular file: a FIFO could hang the program or feed it a map of someone else's.
        platform::UniqueFd fd(standard ? -1 : platform::open_regular_for_reading(path.c_str()));
        // `fd` still owns the descriptor during fdopen, so it is closed if fdopen fails.
        file_ = standard ? stdin : fd ? fdopen(fd.get(), "rb") : nullptr;
        owned_ = !standard;
        // Without the release, `fd` would close the descriptor at the end of the constructor,
        // under the open stream.
        if (file_ && !standard) fd.release();  // the stream's from now on
        if (!file_) {
            *error = platform::path_error(path, errno);
            return;
        }
        // The byte is read and pushed back rather than sought back to, so the readers get the
        // whole content even when standard input is a pipe.
        first_ = fgetc(file_);
        if (first_ != EOF) ungetc(first_, file_);
        if (first_ == EOF && ferror(file_))
            *error = name_ + ": " + strerror(errno);
        else if (first_ == EOF)
            *error = name_ + ": not a key map file (it is empty)";
        else if (map_file_form(first_) == MAP_FILE_NEITHER)
            *error = name_ + ": not a key map file (it begins neither with 0xFC nor with text)";
        else
            ok_ = true;
    }
    // Also runs for a file that was opened but refused for its content. Standard input is left
    // open.
    ~MapFile() {
        if (file_ && owned_) fclose(file_);
    }
    // A copy would close the same stream a second time.
    MapFile(const MapFile&) = delete;
    MapFile& operator=(const MapFile&) = delete;

    bool ok() const { return ok_; }
    // Tells the two forms apart only once ok() holds: anything that is not an image counts as text
    // here, even an unrecognised first byte.
    MapForm form() const {
        return map_file_form(first_) == MAP_FILE_IMAGE ? MapForm::kImage : MapForm::kText;
    }
    // Stays owned by this object, so callers must not close it or keep it longer.
    FILE* file() const { return file_; }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    FILE* file_ = nullptr;
    bool owned_ = false;
    // An int, so that EOF stays distinct from every byte value.
    int first_ = EOF;
    bool ok_ = false;
};

// The bytes of the map in `form`; empty with `error` set when it has no image.
std::string map_bytes(const std::string& name, MapForm form, const KeyMapSnapshot& snapshot,
                      std::string* error) {
    if (form == MapForm::kText) return format_keymap_text(snapshot);
    std::unique_ptr<KEYMAP_SET> map = pipeline::keymap_set_of(snapshot);
    uint8_t image[DISK_BUFF_SIZE];
    // A negative length means the image did not fit the buffer.
    int length = sort_disk_buff(image, DISK_BUFF_SIZE, *map);
    if (length >= 0)
        return std::string(reinterpret_cast<const char*>(image), static_cast<size_t>(length));
    *error = name + ": the key map is too large for a key map file (" +
             std::to_string(DISK_BUFF_SIZE) + " bytes at most); nothing was written";
    // save_map takes the empty string as the sign of failure.
    return "";
}

}  // namespace

std::string shown_name(const std::string& path, bool output) {
    if (path != kStandardStream) return platform::printable_name(path);
    return output ? "(standard output)" : "(standard input)";
}

std::string what_the_form_drops(const KeyMapSnapshot& snapshot, MapForm form,
                                const std::string& name) {
    if (form == MapForm::kText) return "";
    std::string keys;
    int count = 0;
    // `count` also decides the separator: the first key gets none, the later ones a comma, so
    // captions on A0 and B3 give "A0, B3" and a count of 2, which selects the plural wording.
    for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell)
        if (snapshot.cells[cell].caption[0]) keys += (count++ ? ", " : "") + cell_name(cell);
    if (count == 0) return "";
    return name + ": a key map file holds no captions; " +
           (count == 1 ? "the caption of " + keys + " was" : "those of " + keys + " were") +
           " left out";
}

bool load_map(const std::string& path, KeyMapSnapshot* snapshot, std::string* error,
              MapForm* form) {
    MapFile map(path, error);
    if (!map.ok()) return false;
    // Set before the content is parsed, so the caller learns the form even if loading then fails;
    // it is untouched when the file could not be opened or recognised.
    if (form) *form = map.form();
    if (map.form() == MapForm::kImage)
        return load_image_file(map.file(), map.name(), snapshot, error);
    std::string text;
    // A failed read skips the parser, which keeps the read error in `error`.
    return read_text(map.file(), map.name(), &text, error) &&
           parse_keymap_text(text, map.name(), snapshot, error);
}

std::vector<std::string> map_mistakes(const std::string& path) {
    std::string error;
    MapFile map(path, &error);
    if (map.ok() && map.form() == MapForm::kText) {
        std::string text;
        if (read_text(map.file(), map.name(), &text, &error))
            return keymap_text_mistakes(text, map.name());
    } else if (map.ok()) {
        KeyMapSnapshot snapshot;
        // The snapshot is discarded; loading it is the whole check for an image, which therefore
        // yields one mistake at most.
        if (load_image_file(map.file(), map.name(), &snapshot, &error)) return {};
    }
    // Reached when the file was refused, its text could not be read or its image did not load;
    // `error` holds the one reason.
    return {error};
}

MapForm form_for_name(const std::string& path) {
    // The comparison is case-sensitive: "a.txt" is text, while "a.TXT", a name without an ending
    // and "-" give the image form.
    return ends_with(path, ".txt") ? MapForm::kText : MapForm::kImage;
}

bool write_output(const std::string& path, const std::string& bytes, std::string* error) {
    if (path.empty()) {
        *error = "an empty file name";
        return false;
    }
    if (path == kStandardStream) {
        // The flush sends what stdio already holds ahead of these bytes, which go straight to the
        // descriptor and would otherwise overtake it.
        if (fflush(stdout) == 0 &&
            write_stream(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(bytes.data()),
                         bytes.size()))
            return true;
        int stop = platform::stop_signal();
        *error = shown_name(path, true) + ": " +
                 (errno == EINTR && stop
                      ? "its reader took nothing before " + platform::signal_name(stop) + " came"
                      : strerror(errno));
        // Told here: what could not go out is dropped, so that the end of the run does not tell
        // it again.
        __fpurge(stdout);
        clearerr(stdout);
        return false;
    }
    // Asked before the write, because the failure message must tell whether there was an old file
    // to keep.
    bool existed = access(path.c_str(), F_OK) == 0;
    FileWriteResult result = write_file_replacing(
        path.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (result == FILE_WRITE_OK) return true;
    // Copied at once, since the calls that build the message may change errno.
    int reason = errno;
    if (reason == platform::kErrorForeignLink)
        *error = platform::error_text(reason) + "; nothing was written";
    else if (result == FILE_CANNOT_OPEN && reason == platform::kErrorNotRegular)
        *error = shown_name(path, true) + ": not a regular file; nothing was written";
    else if (result == FILE_CANNOT_OPEN)
        *error = shown_name(path, true) + ": cannot be created: " + platform::error_text(reason);
    else
        *error = shown_name(path, true) + ": write failed: " + platform::error_text(reason) +
                 (existed ? "; the old file is kept" : "; no file was made");
    return false;
}

bool save_map(const std::string& path, MapForm form, const KeyMapSnapshot& snapshot,
              std::string* error) {
    // Text may go to a terminal, and an image may go to a pipe or a redirected file.
    if (form == MapForm::kImage && path == kStandardStream && isatty(STDOUT_FILENO)) {
        *error = "a key map file is not written to a terminal; redirect standard output";
        return false;
    }
    std::string bytes = map_bytes(shown_name(path, true), form, snapshot, error);
    return !bytes.empty() && write_output(path, bytes, error);
}

}  // namespace cli
