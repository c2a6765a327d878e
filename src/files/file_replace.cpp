#include "files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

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

void unlink_keeping_errno(const char* path) {
    int reason = errno;
    unlink(path);
    errno = reason;
}

// A device or a pipe: there is nothing to replace, the bytes go straight to it.
bool write_in_place(int fd, const uint8_t* data, size_t length) {
    int flags = fcntl(fd, F_GETFL);
    bool ok = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    ok = ok && write_all(fd, data, length);
    return close(fd) == 0 && ok;
}

// "<folder of path>/.<file name of path>.XXXXXX" into temp; false when it does not fit.
bool temp_name_beside(const char* path, char* temp, size_t size) {
    const char* slash = strrchr(path, '/');
    int folder_length = slash ? static_cast<int>(slash - path + 1) : 0;
    const char* base = path + folder_length;
    int n = snprintf(temp, size, "%.*s.%s.XXXXXX", folder_length, path, base);
    return n > 0 && static_cast<size_t>(n) < size;
}

// Makes the rename itself durable; a folder that cannot be synced leaves the file written all the
// same.
void sync_folder_of(const char* path) {
    char folder[PATH_MAX];
    const char* slash = strrchr(path, '/');
    int length = slash ? static_cast<int>(slash - path) : 0;
    snprintf(folder, sizeof folder, "%.*s", length, path);
    int fd = open(folder[0] ? folder : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Writes the bytes as a new temporary file beside target, synced; its name goes into temp. On
// failure it is removed again.
bool write_temp_beside(const char* target, mode_t mode, const uint8_t* data, size_t length,
                       char* temp, size_t temp_size) {
    if (!temp_name_beside(target, temp, temp_size)) return false;
    int fd = mkstemp(temp);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, data, length) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) unlink_keeping_errno(temp);
    return ok;
}

// Writes the temporary file and renames it over target; removes it on any failure.
bool replace_regular(const char* target, mode_t mode, const uint8_t* data, size_t length) {
    char temp[PATH_MAX + 16];
    if (!write_temp_beside(target, mode, data, length, temp, sizeof temp)) return false;
    if (rename(temp, target) != 0) {
        unlink_keeping_errno(temp);
        return false;
    }
    sync_folder_of(target);
    return true;
}

}  // namespace

FileWriteResult write_file_replacing(const char* name, const uint8_t* data, size_t length) {
    if (name[0] == 0) return FILE_CANNOT_OPEN;
    struct stat before;
    bool existed = stat(name, &before) == 0;
    // Opening without truncating asks the same questions as creating the file for writing
    // (folder, permissions, a directory in the way) but destroys nothing. O_NONBLOCK keeps a pipe
    // without a reader from hanging the program.
    int fd = open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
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
    char target[PATH_MAX] = "";
    bool ok = realpath(name, target) != nullptr &&
              replace_regular(target, opened.st_mode & 07777, data, length);
    if (!ok && !existed && target[0]) unlink_keeping_errno(target);
    return ok ? FILE_WRITE_OK : FILE_WRITE_ERROR;
}

FileWriteResult write_new_file(const char* name, const uint8_t* data, size_t length) {
    char temp[PATH_MAX + 16];
    if (name[0] == 0 || !write_temp_beside(name, 0644, data, length, temp, sizeof temp))
        return FILE_CANNOT_OPEN;
    // link() refuses a name that is taken, where rename() would replace it.
    bool linked = link(temp, name) == 0;
    unlink_keeping_errno(temp);
    if (!linked) return FILE_WRITE_ERROR;
    sync_folder_of(name);
    return FILE_WRITE_OK;
}
