// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sim_keypad.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Connects a simulated keypad and controller to the program's port accesses, with the keypad's
// memory in a temporary file. A test builds the memory image with programmed_memory() or takes the
// default; SimKeypad writes it to the file, opens the keypad on it and installs a recorder as the
// port back end. Each port access passes through the recorder to the controller, and data port
// bytes are logged on the way.
std::string temporary_memory_file(const sim::Memory& memory) {
    std::string path = ::testing::TempDir() + "keypad-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) abort();
    close(fd);
    std::string error;
    if (!sim::save_memory_file(path, memory, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        abort();
    }
    return path;
}

std::unique_ptr<sim::MemoryFile> open_memory_file(const std::string& path) {
    std::string error;
    std::unique_ptr<sim::MemoryFile> file = sim::MemoryFile::open(path, &error);
    if (!file) {
        fprintf(stderr, "%s\n", error.c_str());
        abort();
    }
    return file;
}

}  // namespace

sim::Memory programmed_memory(uint8_t sysctrl, uint8_t mcrctrl,
                              const std::vector<KeypadKey>& keys) {
    sim::Memory memory{};
    memory[0] = 0xAA;
    memory[1] = 0x55;
    memory[2] = sysctrl & 0x7F;
    memory[3] = mcrctrl & 0x7F;
    int ads = 512;
    // Going by key number packs the contents in that order however `keys` is sorted; numbers
    // outside 0 to 127 are left out.
    for (int k = 0; k < 128; ++k) {
        for (const KeypadKey& key : keys) {
            if (key.key_number != k) continue;
            size_t entry = 256 + 2 * static_cast<size_t>(k);
            // Kinds 0 and 1 hold their single byte in the table entry itself and take no space
            // from 512 on.
            if (key.kind <= 1) {
                memory[entry] = static_cast<uint8_t>(key.kind << 4);
                memory[entry + 1] = key.content.empty() ? 0 : key.content[0];
                continue;
            }
            // Spreads the address over two bytes that keep bit 7 clear: for kind 2 at 0x285 the
            // first is 0x20 | 0x02 | 0x40 = 0x62, where 0x40 is address bit 7, and the second is
            // 0x05.
            memory[entry] =
                static_cast<uint8_t>(key.kind << 4 | (ads >> 8 & 0x0F) | (ads >> 1 & 0x40));
            memory[entry + 1] = static_cast<uint8_t>(ads & 0x7F);
            for (uint8_t byte : key.content) memory[static_cast<size_t>(ads++)] = byte;
            memory[static_cast<size_t>(ads++)] = 0;
        }
    }
    return memory;
}

SimKeypad::SimKeypad(sim::Fault fault, const sim::Memory& memory)
    : memory_file_(temporary_memory_file(memory)),
      keypad_(open_memory_file(memory_file_), fault),
      controller_(keypad_, fault.kind == sim::Fault::kStuck),
      recorder_(controller_) {
    // Comes last, when the whole chain of keypad, controller and recorder exists.
    platform::set_port_backend(&recorder_);
}

SimKeypad::~SimKeypad() {
    platform::set_port_backend(nullptr);
    unlink(memory_file_.c_str());
}

sim::Memory SimKeypad::file_memory() const {
    std::ifstream file(memory_file_, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    sim::Memory memory{};
    EXPECT_EQ(bytes.size(), memory.size()) << memory_file_;
    // Bounded by both sizes, so a file of the wrong length fails the check above without an access
    // past either end.
    for (size_t i = 0; i < bytes.size() && i < memory.size(); ++i)
        memory[i] = static_cast<uint8_t>(bytes[i]);
    return memory;
}

uint8_t SimKeypad::Recorder::in(uint16_t port) {
    uint8_t value = inner.in(port);
    if (port == platform::kPortData) received.push_back(value);
    return value;
}

void SimKeypad::Recorder::out(uint16_t port, uint8_t value) {
    // Logged before it is passed on, so `sent` already holds the byte while the controller handles
    // it.
    if (port == platform::kPortData) sent.push_back(value);
    inner.out(port, value);
}
