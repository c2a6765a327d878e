#include "files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The temporary file under way, where a signal handler can reach it.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction saved_actions[std::size(kEndSignals)];
char temp_path[PATH_MAX + 16];
volatile sig_atomic_t temp_exists = 0;

// A signal that ends the program takes the temporary file with it. One the program handles
// itself (the screen ends at its next key wait) is passed on, and the write goes on.
void on_end_signal(int sig, siginfo_t* info, void* context) {
    size_t i = 0;
    while (kEndSignals[i] != sig) ++i;
    const struct sigaction& before = saved_actions[i];
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(sig, info, context);
        return;
    }
    if (before.sa_handler == SIG_IGN) return;
    if (before.sa_handler != SIG_DFL) {
        before.sa_handler(sig);
        return;
    }
    if (temp_exists) unlink(temp_path);
    sigaction(sig, &before, nullptr);
    raise(sig);
}

void watch_end_signals() {
    struct sigaction action = {};
    action.sa_sigaction = on_end_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        sigaction(kEndSignals[i], &action, &saved_actions[i]);
}

void unwatch_end_signals() {
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        sigaction(kEndSignals[i], &saved_actions[i], nullptr);
}

// Holds the end signals off while the temporary file comes or goes, so that the handler always
// knows whether it is there.
class EndSignalsHeld {
  public:
    EndSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kEndSignals) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &before_);
    }
    ~EndSignalsHeld() {
        int reason = errno;
        sigprocmask(SIG_SETMASK, &before_, nullptr);
        errno = reason;
    }
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

  private:
    sigset_t before_;
};

bool write_all(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// A device or a pipe: there is nothing to replace, the bytes go straight to it.
bool write_in_place(int fd, const uint8_t* data, size_t length) {
    int flags = fcntl(fd, F_GETFL);
    bool ok = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    ok = ok && write_all(fd, data, length);
    return close(fd) == 0 && ok;
}

// "<folder of path>/.<file name of path>.XXXXXX" into temp_path; false when it does not fit.
bool make_temp_name(const char* path) {
    const char* slash = strrchr(path, '/');
    int folder_length = slash ? static_cast<int>(slash - path + 1) : 0;
    const char* base = path + folder_length;
    int n = snprintf(temp_path, sizeof temp_path, "%.*s.%s.XXXXXX", folder_length, path, base);
    if (n > 0 && static_cast<size_t>(n) < sizeof temp_path) return true;
    errno = ENAMETOOLONG;
    return false;
}

// Makes the rename itself durable; a folder that cannot be synced leaves the file written all the
// same.
void sync_folder_of(const char* path) {
    char folder[PATH_MAX];
    const char* slash = strrchr(path, '/');
    int length = slash ? static_cast<int>(slash - path) : 1;
    snprintf(folder, sizeof folder, "%.*s", length, slash ? path : ".");
    int fd = open(folder[0] ? folder : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void remove_temp() {
    int reason = errno;
    EndSignalsHeld held;
    unlink(temp_path);
    temp_exists = 0;
    errno = reason;
}

// Writes the bytes as a new temporary file beside target, synced, with its name in temp_path. On
// failure it is removed again.
FileWriteResult write_temp_beside(const char* target, mode_t mode, const uint8_t* data,
                                  size_t length) {
    if (!make_temp_name(target)) return FILE_CANNOT_OPEN;
    int fd;
    {
        EndSignalsHeld held;
        fd = mkstemp(temp_path);
        temp_exists = fd >= 0;
    }
    if (fd < 0) return FILE_CANNOT_OPEN;
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, data, length) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) return FILE_WRITE_OK;
    remove_temp();
    return FILE_WRITE_ERROR;
}

// Puts the temporary file under target's name: renamed over it, or with `keep_old` linked, which
// refuses a name that is taken where rename() would replace it.
FileWriteResult temp_to_target(const char* target, bool keep_old) {
    bool ok;
    {
        EndSignalsHeld held;
        ok = keep_old ? link(temp_path, target) == 0 : rename(temp_path, target) == 0;
        if (ok && !keep_old) temp_exists = 0;
    }
    if (!ok || keep_old) remove_temp();
    if (!ok) return FILE_WRITE_ERROR;
    sync_folder_of(target);
    return FILE_WRITE_OK;
}

// Writes the temporary file and puts it under target's name, with the end signals watched.
// FILE_CANNOT_OPEN when the temporary file cannot be created (the folder is missing or not
// writable).
FileWriteResult replace_regular(const char* target, mode_t mode, const uint8_t* data, size_t length,
                                bool keep_old) {
    watch_end_signals();
    FileWriteResult result = write_temp_beside(target, mode, data, length);
    if (result == FILE_WRITE_OK) result = temp_to_target(target, keep_old);
    unwatch_end_signals();
    return result;
}

// The mode a new file gets from open(..., 0666): what the umask leaves.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

FileWriteResult write_file_replacing(const char* name, const uint8_t* data, size_t length) {
    if (name[0] == 0) {
        errno = ENOENT;
        return FILE_CANNOT_OPEN;
    }
    struct stat existing;
    if (stat(name, &existing) != 0) {
        if (errno != ENOENT) return FILE_CANNOT_OPEN;
        return replace_regular(name, new_file_mode(), data, length, false);
    }
    // Opening the old file for writing, without creating or truncating, asks whether it may be
    // replaced and tells a device or pipe apart. O_NONBLOCK keeps a pipe without a reader from
    // hanging the program.
    int fd = open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FILE_CANNOT_OPEN;
    struct stat opened;
    if (fstat(fd, &opened) != 0) {
        close(fd);
        return FILE_WRITE_ERROR;
    }
    if (!S_ISREG(opened.st_mode))
        return write_in_place(fd, data, length) ? FILE_WRITE_OK : FILE_WRITE_ERROR;
    close(fd);

    // The file itself, behind any symbolic links, is what gets replaced.
    char target[PATH_MAX];
    if (!realpath(name, target)) return FILE_WRITE_ERROR;
    return replace_regular(target, opened.st_mode & 07777, data, length, false);
}

FileWriteResult write_new_file(const char* name, const uint8_t* data, size_t length) {
    if (name[0] == 0) {
        errno = ENOENT;
        return FILE_CANNOT_OPEN;
    }
    return replace_regular(name, 0644, data, length, true);
}
