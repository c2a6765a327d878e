// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated keypad's memory, 4096 bytes of 12-bit addresses, and the file that keeps it
// between runs: byte i of the file is address i.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/os/unique_fd.h"
#include "platform/pc/keypad_protocol.h"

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

// A memory file in use: read into the program's memory, every byte the keypad stores written to
// the file at once (one byte at its address, so that the file holds, whenever the program is cut
// off, killed or not, the memory as it stood after some byte: never a part of one), and locked,
// so that one program at a time has it.
class MemoryFile {
  public:
    // Opens the file, its path walked as every file's is (a symbolic link of another user on the
    // way is refused), creating it holding a new keypad's memory when it does not exist yet
    // (readable by its owner only). Nothing, with `error` naming the file and the reason, when it
    // cannot be opened, is not a regular file with one name of exactly 4096 bytes beginning with
    // the keypad's signature 0xAA 0x55 (every keypad, new or programmed, holds it: a file without
    // it is left alone), or another program has it (then `busy`, if given, is set).
    static std::unique_ptr<MemoryFile> open(const std::string& path, std::string* error,
                                            bool* busy = nullptr);
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    uint8_t* bytes() { return bytes_.data(); }
    const uint8_t* bytes() const { return bytes_.data(); }
    // Writes the byte at `address`, as bytes() holds it, to the file.
    void keep(int address);
    // Writes the whole memory and waits until the file on disk holds it; false when that, or a
    // byte kept since the last sync, failed.
    bool sync();

  private:
    explicit MemoryFile(platform::UniqueFd fd) : fd_(std::move(fd)) {}
    platform::UniqueFd fd_;
    Memory bytes_{};
    bool failed_ = false;
};

}  // namespace sim
