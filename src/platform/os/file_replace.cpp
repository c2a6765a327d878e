// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/file_replace.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/os/safe_path.h"
#include "platform/os/stop.h"
#include "platform/os/unique_fd.h"

namespace {

// What the program may replace: the file it opened, its owner, group and mode.
struct OLD_FILE {
    bool exists = false;
    struct stat st = {};
};

// The signals that end the program, held off while a temporary name exists in the folder, so
// that only SIGKILL can leave one behind, and that only between two system calls.
void hold_end_signals(sigset_t* before) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : platform::kStopSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, before);
}

void release_end_signals(const sigset_t* before) {
    int reason = errno;
    sigprocmask(SIG_SETMASK, before, nullptr);
    errno = reason;
}

// Into a new regular file of the program's own, which never blocks for long.
bool write_all(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR && !platform::stop_signal()) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// ".NAME.XXXXXXXXXXXX" with twelve random hex digits.
void make_temp_name(const platform::WalkedPath& target, char* temp, size_t size) {
    uint8_t noise[6] = {};
    if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
        unsigned seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(rand_r(&seed));
    }
    // A long name is cut so that the temporary name fits NAME_MAX.
    snprintf(temp, size, ".%.*s.%02x%02x%02x%02x%02x%02x", NAME_MAX - 14, target.name(), noise[0],
             noise[1], noise[2], noise[3], noise[4], noise[5]);
}

// The new file, nameless in the target's folder (O_TMPFILE), or, where the file system cannot
// do that, under a fresh random name that no link may stand at (O_EXCL | O_NOFOLLOW), which then
// goes into `temp`.
int create_unnamed(const platform::WalkedPath& target, mode_t mode, char* temp, size_t size) {
    temp[0] = 0;
    int fd = openat(target.folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    for (int tries = 0; tries < 100; ++tries) {
        make_temp_name(target, temp, size);
        fd = openat(target.folder(), temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    mode);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) temp[0] = 0;
    return fd;
}

// The replaced file's owner and group (as far as the program may give them) and permission
// bits, without set-uid and set-gid: a copy made by root must not become root's.
bool take_over_owner_and_mode(int fd, const struct stat& old) {
    // What is not the program's to give stays the program user's, as in a new file.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid))
        errno = 0;
    if (fchmod(fd, old.st_mode & 0777) == 0) return true;
    // A file system without modes of its own (FAT) gives every file the same: enough, as long as
    // the new file lets no one in whom the old one kept out.
    int reason = errno;
    struct stat now;
    if (fstat(fd, &now) == 0 && (now.st_mode & 0777 & ~old.st_mode) == 0) return true;
    errno = reason;
    return false;
}

// Gives the unnamed file `fd` the name `name` in the folder; EEXIST when that is taken.
bool link_unnamed(int fd, const platform::WalkedPath& target, const char* name) {
    char proc_path[32];
    snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, proc_path, target.folder(), name, AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    // Without /proc; needs CAP_DAC_READ_SEARCH, which root has.
    return linkat(fd, "", target.folder(), name, AT_EMPTY_PATH) == 0;
}

// Makes the new name itself durable; a folder that cannot be synced leaves the file written all
// the same.
void sync_folder(const platform::WalkedPath& target) {
    platform::UniqueFd folder(openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) fsync(folder.get());
}

void remove_temp(const platform::WalkedPath& target, const char* temp) {
    int reason = errno;
    unlinkat(target.folder(), temp, 0);
    errno = reason;
}

// Gives the file named `temp` the target's name unless that is taken (EEXIST): by a rename that
// replaces nothing, else by a link. A file system that has neither (FAT through FUSE) is only
// asked whether the name is free just before the rename; there, in a folder that others may
// write, a name taken in between would be replaced.
bool rename_keeping_old(const platform::WalkedPath& target, const char* temp) {
    int folder = target.folder();
    if (renameat2(folder, temp, folder, target.name(), RENAME_NOREPLACE) == 0) return true;
    bool done = false;
    if (errno == EINVAL) {
        done = linkat(folder, temp, folder, target.name(), 0) == 0;
        struct stat st;
        if (!done && (errno == EPERM || errno == EOPNOTSUPP)) {
            if (fstatat(folder, target.name(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                errno = EEXIST;
            else if (errno == ENOENT && renameat(folder, temp, folder, target.name()) == 0)
                return true;
        }
    }
    remove_temp(target, temp);
    return done;
}

// Puts the written file `fd` (unnamed, or named `temp`) under the target's name. With
// `keep_old` a name that is taken is refused (EEXIST); otherwise the file is renamed over it.
bool publish(int fd, const platform::WalkedPath& target, char* temp, size_t size, bool keep_old) {
    sigset_t before;
    hold_end_signals(&before);
    bool done = false;
    if (!temp[0]) {
        done = link_unnamed(fd, target, target.name());
        if (done || keep_old || errno != EEXIST) {
            release_end_signals(&before);
            return done;
        }
        // Something is there: link under a temporary name, then rename over it.
        for (int tries = 0; tries < 100; ++tries) {
            make_temp_name(target, temp, size);
            if (link_unnamed(fd, target, temp) || errno != EEXIST) break;
            temp[0] = 0;
        }
        if (!temp[0]) {
            release_end_signals(&before);
            return false;
        }
    }
    done = keep_old ? rename_keeping_old(target, temp)
                    : renameat(target.folder(), temp, target.folder(), target.name()) == 0;
    release_end_signals(&before);
    return done;
}

// Writes the new file beside the old one and puts it in place.
// With `kept`, the file stays open and *kept is its descriptor.
FileWriteResult replace_at(const platform::WalkedPath& target, const OLD_FILE& old, mode_t mode,
                           const uint8_t* data, size_t length, bool keep_old, int* kept = nullptr) {
    char temp[NAME_MAX + 1];
    sigset_t before;
    // A named temporary file exists from its creation on: the end signals wait until it is gone.
    hold_end_signals(&before);
    platform::UniqueFd fd(create_unnamed(target, mode, temp, sizeof temp));
    bool named = temp[0] != 0;
    if (!named) release_end_signals(&before);
    if (!fd) return FILE_CANNOT_OPEN;
    bool ok = (!old.exists || take_over_owner_and_mode(fd.get(), old.st)) &&
              write_all(fd.get(), data, length) && fsync(fd.get()) == 0 &&
              publish(fd.get(), target, temp, sizeof temp, keep_old);
    // The file written is closed here, and a failing close fails the write.
    if (ok && kept)
        *kept = fd.release();
    else if (!fd.close())
        ok = false;
    if (!ok && named) remove_temp(target, temp);
    if (named) release_end_signals(&before);
    if (ok) sync_folder(target);
    return ok ? FILE_WRITE_OK : FILE_WRITE_ERROR;
}

mode_t mode_for(FileAccess access) {
    return access == FILE_PRIVATE ? 0600 : 0666;
}

// What stands at the target's name: nothing, or a regular file that the program may write,
// whose owner and mode the new one takes over. A folder, FIFO, socket or device is refused; the
// old file is never opened, so a hard link at the name cannot make the program write into the file
// it names.
bool find_old(const platform::WalkedPath& target, OLD_FILE* old) {
    if (!target.stat_name(&old->st)) return errno == ENOENT;
    if (!S_ISREG(old->st.st_mode)) {
        errno = S_ISDIR(old->st.st_mode) ? EISDIR : platform::kErrorNotRegular;
        return false;
    }
    // Whether the program's user may write it asks whether it may be replaced.
    if (faccessat(target.folder(), target.name(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    old->exists = true;
    return true;
}

// A terminal at the name, opened for writing; -1 for anything else.
int open_terminal(const platform::WalkedPath& target) {
    platform::UniqueFd fd(openat(target.folder(), target.name(),
                                 O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    int flags = !fd || !isatty(fd.get()) ? -1 : fcntl(fd.get(), F_GETFL);
    if (flags >= 0 && fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == 0) return fd.release();
    errno = platform::kErrorNotRegular;
    return -1;
}

}  // namespace

FileWriteResult write_file_replacing(const char* name, const uint8_t* data, size_t length,
                                     FileAccess access) {
    platform::WalkedPath target;
    OLD_FILE old;
    if (!target.walk(name, true) || !find_old(target, &old)) return FILE_CANNOT_OPEN;
    return replace_at(target, old, mode_for(access), data, length, false);
}

FileWriteResult write_new_file(const char* name, const uint8_t* data, size_t length,
                               FileAccess access) {
    platform::WalkedPath target;
    if (!target.walk(name, false)) return FILE_CANNOT_OPEN;
    return replace_at(target, OLD_FILE{}, mode_for(access), data, length, true);
}

int open_log_file(const char* name, FileAccess access) {
    platform::WalkedPath target;
    if (!target.walk(name, true)) return -1;
    struct stat st;
    if (target.stat_name(&st) && S_ISCHR(st.st_mode)) return open_terminal(target);
    OLD_FILE old;
    int fd = -1;
    if (!find_old(target, &old)) return -1;
    // A second name of the file may be someone's planted hard link: the name is not taken over.
    if (old.exists && old.st.st_nlink > 1) {
        errno = platform::kErrorManyLinks;
        return -1;
    }
    if (replace_at(target, old, mode_for(access), nullptr, 0, false, &fd) == FILE_WRITE_OK)
        return fd;
    return -1;
}

bool write_stream(int fd, const uint8_t* data, size_t length) {
    sigset_t before;
    hold_end_signals(&before);
    bool ok = true;
    while (ok && length > 0) {
        pollfd ready = {fd, POLLOUT, 0};
        int n = poll(&ready, 1, 0);
        if (n == 0 && platform::stop_signal()) {
            errno = EINTR;
            ok = false;
        } else if (n == 0) {
            // Waits with the end signals let through, so that one ends the wait at once.
            n = ppoll(&ready, 1, nullptr, &before);
            ok = n >= 0 || errno == EINTR;
        } else if (n > 0) {
            // No more than a pipe takes at once, so the write itself never waits.
            ssize_t written = write(fd, data, std::min<size_t>(length, PIPE_BUF));
            if (written == 0) errno = EIO;
            ok = written > 0 || (written < 0 && (errno == EAGAIN || errno == EINTR));
            if (written > 0) {
                data += written;
                length -= static_cast<size_t>(written);
            }
        } else {
            ok = errno == EINTR;
        }
    }
    release_end_signals(&before);
    return ok;
}

namespace {

int standard_output_errno = 0;

ssize_t write_standard_output(void*, const char* data, size_t size) {
    if (write_stream(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(data), size))
        return static_cast<ssize_t>(size);
    standard_output_errno = errno;
    return -1;
}

int close_standard_output(void*) {
    return close(STDOUT_FILENO);
}

}  // namespace

void make_stdout_stoppable() {
    cookie_io_functions_t io = {nullptr, write_standard_output, nullptr, close_standard_output};
    FILE* stream = fopencookie(nullptr, "w", io);
    if (!stream) return;
    fflush(stdout);
    if (isatty(STDOUT_FILENO)) setvbuf(stream, nullptr, _IOLBF, 0);
    stdout = stream;
}

int stdout_write_error() {
    return standard_output_errno;
}
