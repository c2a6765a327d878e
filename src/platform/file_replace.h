// The one way the program creates and replaces a file: the new bytes are written as a file with
// no name in the target's folder, synced, and only then given the name, so that a failure or a
// kill at any moment never costs the old file and never leaves a half-written one or a temporary
// name behind. Safe to run as root in a folder that others may write: no name is ever created
// that someone could have planted a symbolic link at, and every step after the folder is opened
// works on that folder's descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

enum FileWriteResult {
    FILE_WRITE_OK,
    FILE_CANNOT_OPEN,  // the file could not be created or opened for writing
    FILE_WRITE_ERROR,  // writing, syncing, closing or renaming failed
};

// Who may read a new file: what the umask leaves of 0666, or, for what a keypad held (backups,
// the simulated keypad's memory), only its owner: 0600 less the umask.
enum FileAccess { FILE_SHARED, FILE_PRIVATE };

// Writes `length` bytes as the file `name` (used as given: relative to the working folder, or
// absolute). A regular file, new or old, changes only with the final rename; a replaced file
// keeps its owner, group and permission bits, set-uid and set-gid cleared. A symbolic link at the
// name is followed as the kernel follows one (in a sticky folder that everyone may write, only a
// link of the folder's owner or the program's user), so the file it names is replaced and the
// link stays. A device or FIFO that can be opened at once is written in place. On failure errno
// tells why.
FileWriteResult write_file_replacing(const char* name, const uint8_t* data, size_t length,
                                     FileAccess access = FILE_SHARED);

// Writes `length` bytes as the new file `name`, which must not exist yet, not even as a symbolic
// link (errno EEXIST): the name never shows a part of the bytes and nothing is replaced.
FileWriteResult write_new_file(const char* name, const uint8_t* data, size_t length,
                               FileAccess access = FILE_SHARED);
