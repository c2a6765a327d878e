// Writing a whole file by name so that a failure never costs the file it replaces, and the name
// never stands for a file that is half written.
#pragma once

#include <cstddef>
#include <cstdint>

enum FileWriteResult {
    FILE_WRITE_OK,
    FILE_CANNOT_OPEN,  // the file could not be created or opened for writing
    FILE_WRITE_ERROR,  // writing, syncing, closing or renaming failed
};

// Writes `length` bytes as the file `name` (used as given: relative to the working folder, or
// absolute). A regular file, new or old, is written as a temporary file beside it, synced and
// renamed over it, so the name appears, or changes, only with the rename; on failure the
// temporary file is removed and an old file stays as it was. SIGINT, SIGTERM or SIGHUP that would
// end the program during the write remove the temporary file first. A symbolic link is followed,
// so the file it names is replaced and the link stays. Anything else that can be opened for
// writing (a device, a pipe) is written in place. On failure errno tells why.
FileWriteResult write_file_replacing(const char* name, const uint8_t* data, size_t length);

// Writes `length` bytes as the new file `name`, which must not exist yet: a temporary file beside
// it, synced, then linked under the name, so the name never shows a part of the bytes and an
// existing file is never replaced (errno EEXIST). On failure nothing is left behind.
FileWriteResult write_new_file(const char* name, const uint8_t* data, size_t length);
