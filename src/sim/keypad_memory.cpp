#include "sim/keypad_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_replace.h"

namespace sim {
namespace {

std::string failure(const std::string& path, int error_number) {
    return path + ": " + strerror(error_number);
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
    return path + ": not a keypad memory file (" + why + ")";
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
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 && errno == ENOENT) {
        *memory = new_keypad_memory();
        return save_memory_file(path, *memory, error);
    }
    if (fd < 0) {
        *error = failure(path, errno);
        return false;
    }
    // One byte more than a memory holds tells a longer file apart.
    uint8_t bytes[KEYPAD_MEMORY_SIZE + 1];
    ssize_t got = read_up_to(fd, bytes, sizeof bytes);
    int reason = errno;
    close(fd);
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

std::unique_ptr<MemoryFile> MemoryFile::open(const std::string& path, std::string* error,
                                             bool* busy) {
    // O_NONBLOCK: a FIFO at the name must not hang the program before it is refused.
    constexpr int kFlags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        if (!create_memory_file(path, error)) return nullptr;
        fd = ::open(path.c_str(), kFlags);
    }
    if (fd < 0) {
        *error = failure(path, errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *error = failure(path, errno);
        close(fd);
        return nullptr;
    }
    // Only a regular file is mapped; a device or FIFO would not keep what the keypad stores.
    uint8_t head[2] = {};
    const char* problem = nullptr;
    if (!S_ISREG(st.st_mode))
        problem = "it is not a regular file";
    else if (st.st_size == KEYPAD_MEMORY_SIZE && pread(fd, head, sizeof head, 0) != 2)
        problem = "it cannot be read";
    else
        problem = memory_problem(head, static_cast<size_t>(st.st_size));
    if (problem) {
        *error = not_memory(path, problem);
        close(fd);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (busy) *busy = errno == EWOULDBLOCK;
        *error =
            errno == EWOULDBLOCK ? path + " is in use by another program" : failure(path, errno);
        close(fd);
        return nullptr;
    }
    void* mapping = mmap(nullptr, KEYPAD_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        *error = failure(path, errno);
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<MemoryFile>(
        new MemoryFile(fd, static_cast<uint8_t*>(mapping), st.st_dev, st.st_ino));
}

MemoryFile::~MemoryFile() {
    munmap(bytes_, KEYPAD_MEMORY_SIZE);
    close(fd_);
}

bool MemoryFile::sync() {
    return msync(bytes_, KEYPAD_MEMORY_SIZE, MS_SYNC) == 0;
}

}  // namespace sim
