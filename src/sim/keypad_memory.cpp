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

#include "files/file_replace.h"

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

// A new keypad's file comes into place whole, and never over one another program has just made.
bool create_memory_file(const std::string& path, std::string* error) {
    std::string temporary = path + ".new-" + std::to_string(getpid());
    if (!save_memory_file(temporary, new_keypad_memory(), error)) {
        *error = failure(path, errno);
        return false;
    }
    int made = link(temporary.c_str(), path.c_str());
    int reason = errno;
    unlink(temporary.c_str());
    if (made == 0 || reason == EEXIST) return true;
    *error = failure(path, reason);
    return false;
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
    if (got != KEYPAD_MEMORY_SIZE) {
        *error = path + ": not a keypad memory file (it must hold exactly 4096 bytes)";
        return false;
    }
    std::copy(bytes, bytes + KEYPAD_MEMORY_SIZE, memory->begin());
    return true;
}

bool save_memory_file(const std::string& path, const Memory& memory, std::string* error) {
    if (write_file_replacing(path.c_str(), memory.data(), memory.size()) == FILE_WRITE_OK)
        return true;
    *error = failure(path, errno);
    return false;
}

std::unique_ptr<MemoryFile> MemoryFile::open(const std::string& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        if (!create_memory_file(path, error)) return nullptr;
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        *error = failure(path, errno);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error =
            errno == EWOULDBLOCK ? path + " is in use by another program" : failure(path, errno);
        close(fd);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size != KEYPAD_MEMORY_SIZE) {
        *error = path + ": not a keypad memory file (it must hold exactly 4096 bytes)";
        close(fd);
        return nullptr;
    }
    void* mapping = mmap(nullptr, KEYPAD_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        *error = failure(path, errno);
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<MemoryFile>(new MemoryFile(fd, static_cast<uint8_t*>(mapping)));
}

MemoryFile::~MemoryFile() {
    munmap(bytes_, KEYPAD_MEMORY_SIZE);
    close(fd_);
}

bool MemoryFile::sync() {
    return msync(bytes_, KEYPAD_MEMORY_SIZE, MS_SYNC) == 0;
}

}  // namespace sim
