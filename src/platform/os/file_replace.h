// SPDX-License-Identifier: GPL-3.0-or-later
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
// absolute), its path walked as platform/os/safe_path.h walks it: a symbolic link, on the way or at
// the name, is followed only when it belongs to root or to the program's user (else errno
// platform::kErrorForeignLink). A regular file, new or old, changes only with the final rename; a
// replaced file keeps its owner, group and permission bits, set-uid and set-gid cleared; a link
// at the name stays and the file it names is replaced. A folder (EISDIR), FIFO, socket or device
// (platform::kErrorNotRegular) at the name is refused before anything is written. On failure
// errno tells why; platform::error_text words it.
FileWriteResult write_file_replacing(const char* name, const uint8_t* data, size_t length,
                                     FileAccess access = FILE_SHARED);

// Writes `length` bytes as the new file `name`, which must not exist yet, not even as a symbolic
// link (errno EEXIST): the name never shows a part of the bytes and nothing is replaced.
FileWriteResult write_new_file(const char* name, const uint8_t* data, size_t length,
                               FileAccess access = FILE_SHARED);

// Opens `name` for a log that grows while the program runs (the link's trace): a terminal at the
// name is written as it is; otherwise a new, empty file takes the name at once, made as
// write_file_replacing makes one (an old regular file is replaced, never written in place); an
// old file with more than one name, which may be a hard link someone planted, is refused
// (platform::kErrorManyLinks). The descriptor, or -1 with errno.
int open_log_file(const char* name, FileAccess access = FILE_SHARED);

// Writes to a stream the program did not open (standard output: a pipe, a terminal), whose
// reader may stop reading: a stop requested by SIGINT, SIGTERM or SIGHUP ends the wait at once,
// with errno EINTR, wherever the write stands. False with errno on failure.
bool write_stream(int fd, const uint8_t* data, size_t length);
// Makes `stdout` write through write_stream, so that whatever the program prints waits for a
// stalled reader only until a stop; the stream's failures stay the stream's (ferror, errno).
void make_stdout_stoppable();
// The errno of the last write to that `stdout` that failed (the stream drops what it could not
// write, so a later flush cannot tell); 0 while none did.
int stdout_write_error();
