#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/stop.h"

namespace {

// How many symbolic links a name may lead through, as with the kernel's own limit for a path.
constexpr int MAX_LINK_HOPS = 40;

// Where the file goes: its folder, open, and its name in there.
struct TARGET {
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};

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

void close_keeping_errno(int fd) {
    int reason = errno;
    close(fd);
    errno = reason;
}

bool write_all(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        // A FIFO whose reader does not read must not keep a stopped program from ending.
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

// Splits `path` into its folder, opened, and its last name. "x/" and "x/.." name no file.
bool open_folder_of(const char* path, int at, TARGET* target) {
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        errno = *path ? EISDIR : ENOENT;
        return false;
    }
    if (strlen(name) > NAME_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    char folder[PATH_MAX];
    if (!slash) {
        snprintf(folder, sizeof folder, ".");
    } else if (slash == path) {
        snprintf(folder, sizeof folder, "/");
    } else if (snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path), path) >=
               static_cast<int>(sizeof folder)) {
        errno = ENAMETOOLONG;
        return false;
    }
    int fd = openat(at, folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (target->folder >= 0) close(target->folder);
    target->folder = fd;
    snprintf(target->name, sizeof target->name, "%s", name);
    return true;
}

// In a sticky folder that everyone may write (/tmp), a link is followed only when it belongs to
// the program's user or to the folder's owner: what the kernel's protected_symlinks enforces for
// open(), and what a rename by name would not.
bool may_follow(int folder, const struct stat& link) {
    struct stat st;
    if (fstat(folder, &st) != 0) return false;
    bool open_to_all = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return !open_to_all || link.st_uid == geteuid() || link.st_uid == st.st_uid;
}

// Opens the folder of `path` and, when the name there is a symbolic link, follows it to the file
// it names, each step on the descriptor of the one before. The link is read through a descriptor
// of its own, so what is checked is what is followed.
bool resolve_target(const char* path, TARGET* target) {
    if (!open_folder_of(path, AT_FDCWD, target)) return false;
    for (int hops = 0;; ++hops) {
        int link = openat(target->folder, target->name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (link < 0) return errno == ENOENT;
        struct stat st;
        bool is_link = fstat(link, &st) == 0 && S_ISLNK(st.st_mode);
        if (!is_link) {
            close(link);
            return true;
        }
        char points_to[PATH_MAX];
        ssize_t n = -1;
        if (hops == MAX_LINK_HOPS)
            errno = ELOOP;
        else if (!may_follow(target->folder, st))
            errno = EACCES;
        else
            n = readlinkat(link, "", points_to, sizeof points_to);
        close_keeping_errno(link);
        if (n < 0) return false;
        if (n == static_cast<ssize_t>(sizeof points_to)) {
            errno = ENAMETOOLONG;
            return false;
        }
        points_to[n] = 0;
        if (!open_folder_of(points_to, target->folder, target)) return false;
    }
}

// What stands at the name now. An old file is opened for writing, without creating or
// truncating it: that asks whether it may be replaced, and tells a device or FIFO apart.
// O_NONBLOCK keeps a FIFO without a reader from hanging the program. Returns the open
// descriptor, or -1: with errno 0 when there is nothing there.
int open_old(const TARGET& target, OLD_FILE* old) {
    int fd = openat(target.folder, target.name,
                    O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) errno = 0;
        return -1;
    }
    if (fstat(fd, &old->st) != 0) {
        close_keeping_errno(fd);
        return -1;
    }
    old->exists = true;
    return fd;
}

// A device or a FIFO: there is nothing to replace, the bytes go straight to it.
FileWriteResult write_in_place(int fd, const uint8_t* data, size_t length) {
    int flags = fcntl(fd, F_GETFL);
    bool ok = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    ok = ok && write_all(fd, data, length);
    if (close(fd) != 0) ok = false;
    return ok ? FILE_WRITE_OK : FILE_WRITE_ERROR;
}

// ".NAME.XXXXXXXXXXXX" with twelve random hex digits.
void make_temp_name(const TARGET& target, char* temp, size_t size) {
    uint8_t noise[6] = {};
    if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
        unsigned seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(rand_r(&seed));
    }
    // A long name is cut so that the temporary name fits NAME_MAX.
    snprintf(temp, size, ".%.*s.%02x%02x%02x%02x%02x%02x", NAME_MAX - 14, target.name, noise[0],
             noise[1], noise[2], noise[3], noise[4], noise[5]);
}

// The new file, nameless in the target's folder (O_TMPFILE), or, where the file system cannot
// do that, under a fresh random name that no link may stand at (O_EXCL | O_NOFOLLOW), which then
// goes into `temp`.
int create_unnamed(const TARGET& target, mode_t mode, char* temp, size_t size) {
    temp[0] = 0;
    int fd = openat(target.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    for (int tries = 0; tries < 100; ++tries) {
        make_temp_name(target, temp, size);
        fd =
            openat(target.folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
    return fchmod(fd, old.st_mode & 0777) == 0;
}

// Gives the unnamed file `fd` the name `name` in the folder; EEXIST when that is taken.
bool link_unnamed(int fd, const TARGET& target, const char* name) {
    char proc_path[32];
    snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, proc_path, target.folder, name, AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    // Without /proc; needs CAP_DAC_READ_SEARCH, which root has.
    return linkat(fd, "", target.folder, name, AT_EMPTY_PATH) == 0;
}

// Makes the new name itself durable; a folder that cannot be synced leaves the file written all
// the same.
void sync_folder(const TARGET& target) {
    int fd = openat(target.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Puts the written file `fd` (unnamed, or named `temp`) under the target's name. With
// `keep_old` a name that is taken is refused (EEXIST); otherwise the file is renamed over it.
bool publish(int fd, const TARGET& target, char* temp, size_t size, bool keep_old) {
    sigset_t before;
    hold_end_signals(&before);
    bool done = false;
    if (!temp[0]) {
        done = link_unnamed(fd, target, target.name);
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
    if (keep_old)
        done = linkat(target.folder, temp, target.folder, target.name, 0) == 0;
    else
        done = renameat(target.folder, temp, target.folder, target.name) == 0;
    if (!done || keep_old) {
        int reason = errno;
        unlinkat(target.folder, temp, 0);
        errno = reason;
    }
    release_end_signals(&before);
    return done;
}

// Writes the new file beside the old one and puts it in place.
FileWriteResult replace_at(const TARGET& target, const OLD_FILE& old, mode_t mode,
                           const uint8_t* data, size_t length, bool keep_old) {
    char temp[NAME_MAX + 1];
    sigset_t before;
    // A named temporary file exists from its creation on: the end signals wait until it is gone.
    hold_end_signals(&before);
    int fd = create_unnamed(target, mode, temp, sizeof temp);
    bool named = temp[0] != 0;
    if (!named) release_end_signals(&before);
    if (fd < 0) return FILE_CANNOT_OPEN;
    bool ok = (!old.exists || take_over_owner_and_mode(fd, old.st)) &&
              write_all(fd, data, length) && fsync(fd) == 0 &&
              publish(fd, target, temp, sizeof temp, keep_old);
    if (close(fd) != 0) ok = false;
    if (!ok && named) {
        int reason = errno;
        unlinkat(target.folder, temp, 0);
        errno = reason;
    }
    if (named) release_end_signals(&before);
    if (ok) sync_folder(target);
    return ok ? FILE_WRITE_OK : FILE_WRITE_ERROR;
}

mode_t mode_for(FileAccess access) {
    return access == FILE_PRIVATE ? 0600 : 0666;
}

void close_target(TARGET* target) {
    if (target->folder >= 0) close_keeping_errno(target->folder);
    target->folder = -1;
}

}  // namespace

FileWriteResult write_file_replacing(const char* name, const uint8_t* data, size_t length,
                                     FileAccess access) {
    TARGET target;
    if (!resolve_target(name, &target)) {
        close_target(&target);
        return FILE_CANNOT_OPEN;
    }
    OLD_FILE old;
    int fd = open_old(target, &old);
    FileWriteResult result = FILE_CANNOT_OPEN;
    if (fd >= 0 && !S_ISREG(old.st.st_mode)) {
        result = write_in_place(fd, data, length);
    } else if (fd >= 0 || errno == 0) {
        if (fd >= 0) close(fd);
        result = replace_at(target, old, mode_for(access), data, length, false);
    }
    close_target(&target);
    return result;
}

FileWriteResult write_new_file(const char* name, const uint8_t* data, size_t length,
                               FileAccess access) {
    TARGET target;
    FileWriteResult result = FILE_CANNOT_OPEN;
    if (open_folder_of(name, AT_FDCWD, &target))
        result = replace_at(target, OLD_FILE{}, mode_for(access), data, length, true);
    close_target(&target);
    return result;
}
