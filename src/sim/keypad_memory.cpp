// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/keypad_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/os/file_replace.h"
#include "platform/os/printable_name.h"
#include "platform/os/safe_path.h"
#include "platform/os/unique_fd.h"

namespace sim {
namespace {

std::string failure(const std::string& path, int error_number) {
    return platform::path_error(path, error_number);
}

// Reads until `size` bytes or the end of the file; the count read, or -1 with errno set.
ssize_t read_up_to(int fd, uint8_t* bytes, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// A new keypad's file comes into place whole, readable by its owner only, and never over one
// another program has just made.
bool create_memory_file(const std::string& path, std::string* error) {
    Memory memory = new_keypad_memory();
    if (write_new_file(path.c_str(), memory.data(), memory.size(), FILE_PRIVATE) == FILE_WRITE_OK ||
        errno == EEXIST)
        return true;
    *error = failure(path, errno);
    return false;
}

// Every keypad, new or programmed, holds the signature at address 0; a file without it is some
// other file, and the keypad would write over it.
std::string not_memory(const std::string& path, const char* why) {
    return platform::printable_name(path) + ": not a keypad memory file (" + why + ")";
}

const char* memory_problem(const uint8_t* bytes, size_t size) {
    if (size != KEYPAD_MEMORY_SIZE) return "it must hold exactly 4096 bytes";
    if (bytes[0] != KEYPAD_SIGNATURE[0] || bytes[1] != KEYPAD_SIGNATURE[1])
        return "it does not begin with 0xAA 0x55";
    return nullptr;
}

}  // namespace

Memory new_keypad_memory() {
    Memory memory{};
    memory[0] = KEYPAD_SIGNATURE[0];
    memory[1] = KEYPAD_SIGNATURE[1];
    memory[2] = 0x03;
    memory[3] = 0x0F;
    return memory;
}

bool load_memory_file(const std::string& path, Memory* memory, std::string* error) {
    platform::UniqueFd fd(platform::open_regular_for_reading(path.c_str()));
    if (!fd && errno == ENOENT) {
        *memory = new_keypad_memory();
        return save_memory_file(path, *memory, error);
    }
    if (!fd) {
        *error = failure(path, errno);
        return false;
    }
    // One byte more than a memory holds tells a longer file apart.
    uint8_t bytes[KEYPAD_MEMORY_SIZE + 1];
    ssize_t got = read_up_to(fd.get(), bytes, sizeof bytes);
    int reason = errno;
    fd.reset();
    if (got < 0) {
        *error = failure(path, reason);
        return false;
    }
    if (const char* problem = memory_problem(bytes, static_cast<size_t>(got))) {
        *error = not_memory(path, problem);
        return false;
    }
    std::copy(bytes, bytes + KEYPAD_MEMORY_SIZE, memory->begin());
    return true;
}

bool save_memory_file(const std::string& path, const Memory& memory, std::string* error) {
    if (write_file_replacing(path.c_str(), memory.data(), memory.size(), FILE_PRIVATE) ==
        FILE_WRITE_OK)
        return true;
    *error = failure(path, errno);
    return false;
}

// The memory file at `path`, walked as every file is and opened for reading and writing: only a
// regular file with no other name (a hard link planted at the name would make the keypad write
// into the file it names). -1 with errno.
int open_memory_file(const std::string& path) {
    platform::WalkedPath walked;
    struct stat st;
    if (!walked.walk(path.c_str(), true) || !walked.stat_name(&st)) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : platform::kErrorNotRegular;
        return -1;
    }
    platform::UniqueFd fd(openat(walked.folder(), walked.name(),
                                 O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd) return -1;
    int refusal = fstat(fd.get(), &st) != 0 ? errno
                  : !S_ISREG(st.st_mode)    ? platform::kErrorNotRegular
                  : st.st_nlink > 1         ? platform::kErrorManyLinks
                                            : 0;
    if (refusal) {
        errno = refusal;
        return -1;
    }
    return fd.release();
}

std::unique_ptr<MemoryFile> MemoryFile::open(const std::string& path, std::string* error,
                                             bool* busy) {
    platform::UniqueFd fd(open_memory_file(path));
    if (!fd && errno == ENOENT) {
        if (!create_memory_file(path, error)) return nullptr;
        fd.reset(open_memory_file(path));
    }
    if (!fd) {
        *error = failure(path, errno);
        return nullptr;
    }
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (busy) *busy = errno == EWOULDBLOCK;
        *error = errno == EWOULDBLOCK
                     ? platform::printable_name(path) + " is in use by another program"
                     : failure(path, errno);
        return nullptr;
    }
    // Read into the program's own memory: what the file's owner does to the file later can
    // change what is kept, never crash the program.
    std::unique_ptr<MemoryFile> file(new MemoryFile(std::move(fd)));
    uint8_t bytes[KEYPAD_MEMORY_SIZE + 1];
    ssize_t got = read_up_to(file->fd_.get(), bytes, sizeof bytes);
    const char* problem = got < 0 ? nullptr : memory_problem(bytes, static_cast<size_t>(got));
    if (got < 0) {
        *error = failure(path, errno);
        return nullptr;
    }
    if (problem) {
        *error = not_memory(path, problem);
        return nullptr;
    }
    std::copy(bytes, bytes + KEYPAD_MEMORY_SIZE, file->bytes_.begin());
    return file;
}

void MemoryFile::keep(int address) {
    // An address of the keypad's memory: 0 to 4095.
    if (pwrite(fd_.get(), &bytes_[static_cast<size_t>(address)], 1, address) != 1) failed_ = true;
}

bool MemoryFile::sync() {
    // The whole memory again: a file its owner cut short is whole once more.
    bool ok =
        pwrite(fd_.get(), bytes_.data(), bytes_.size(), 0) == static_cast<ssize_t>(bytes_.size()) &&
        fdatasync(fd_.get()) == 0 && !failed_;
    if (ok) failed_ = false;
    return ok;
}

}  // namespace sim
