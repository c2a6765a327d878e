// The simulated keypad's memory, 4096 bytes of 12-bit addresses, and the file that keeps it
// between runs: byte i of the file is address i.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/keypad_protocol.h"

namespace sim {

using Memory = std::array<uint8_t, KEYPAD_MEMORY_SIZE>;

// A new keypad: 0xAA 0x55 0x03 0x0F at addresses 0 to 3, zeros elsewhere.
Memory new_keypad_memory();

// Reads a memory file; one that does not exist yet is created holding a new keypad's memory.
// False, with `error` naming the file and the reason, when it cannot be read or created, or is
// not keypad memory (exactly 4096 bytes, beginning with 0xAA 0x55).
bool load_memory_file(const std::string& path, Memory* memory, std::string* error);

// Replaces the file at once or not at all: a temporary file in the same folder, synced, then
// renamed over it.
bool save_memory_file(const std::string& path, const Memory& memory, std::string* error);

// A memory file in use: mapped, so that every byte stored is in the file at once and stays there
// when the program is cut off, killed or not; and locked, so that one program at a time has it.
class MemoryFile {
  public:
    // Opens the file, creating it holding a new keypad's memory when it does not exist yet
    // (readable by its owner only). Nothing, with `error` naming the file and the reason, when it
    // cannot be opened or mapped, is not a regular file of exactly 4096 bytes beginning with the
    // keypad's signature 0xAA 0x55 (every keypad, new or programmed, holds it: a file without it is
    // left alone), or another program has it (then `busy`, if given, is set).
    static std::unique_ptr<MemoryFile> open(const std::string& path, std::string* error,
                                            bool* busy = nullptr);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    uint8_t* bytes() { return bytes_; }
    const uint8_t* bytes() const { return bytes_; }
    // Waits until the file on disk holds what is mapped; false when that failed.
    bool sync();
    // The file itself, whatever name it was opened by.
    bool is(dev_t device, ino_t inode) const { return device == device_ && inode == inode_; }

  private:
    MemoryFile(int fd, uint8_t* bytes, dev_t device, ino_t inode)
        : fd_(fd), bytes_(bytes), device_(device), inode_(inode) {}
    int fd_;
    uint8_t* bytes_;
    dev_t device_;
    ino_t inode_;
};

}  // namespace sim
