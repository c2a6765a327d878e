// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated VRN-718: answers each byte it takes with 0xFA; 0xEB and two address bytes set its
// address; 0xEA is followed by data bytes stored from that address on, up to the next 0xEB or
// 0xED; 0xED takes one argument, and 0xED 0x00 closes a programming run, which waits until its
// memory file is on disk (when that fails it answers the 0x00 with 0xFE); 0xEC 0x80 asks for its
// key map, which it then sends as a transfer-encoded image. Every byte it stores is in its memory
// file at once, so a run cut off anywhere leaves it holding the bytes it took, as a real one.
//
// A data byte may have any value, 0xEB and 0xED included (an ASCII content can hold them), so the
// keypad reads a data run by the layout of its memory, field by field as the run reaches them:
// the header (addresses 0 to 3) and each key table entry (256 + 2k) is filled whatever the bytes
// are, and a content (from 512 on) runs to its 0. Only at the end of a field can 0xEB or 0xED
// come as a command; a run may go on over the next fields.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sim/fault.h"
#include "sim/keypad_memory.h"

namespace sim {

class Keypad {
  public:
    // A memory that lives only as long as the keypad.
    Keypad(const Memory& memory, Fault fault);
    // A memory kept in its file.
    Keypad(std::unique_ptr<MemoryFile> memory_file, Fault fault);
    Keypad(const Keypad&) = delete;
    Keypad& operator=(const Keypad&) = delete;

    // A byte from the host: the keypad's answer, or nothing when it stays silent.
    std::optional<uint8_t> receive(uint8_t byte);
    // The transfer bytes of a read-out that the last byte received asked for, handed over once;
    // empty when it asked for none.
    std::vector<uint8_t> take_readout();

    Memory memory() const;

  private:
    enum class State { kCommand, kData, kAddressHigh, kAddressLow, kCloseArgument, kReadArgument };

    bool answers(long count) const;
    uint8_t take(uint8_t byte);
    bool command_may_follow() const;
    void store(uint8_t byte);
    bool close_run(uint8_t argument);

    Memory own_memory_{};
    std::unique_ptr<MemoryFile> memory_file_;
    uint8_t* memory_;  // own_memory_ or the file's mapping
    Fault fault_;
    State state_ = State::kCommand;
    long received_ = 0;
    uint8_t address_high_ = 0;
    int address_ = 0;
    // The data run under way: how many bytes it has stored and the last of them.
    int run_length_ = 0;
    uint8_t last_stored_ = 0;
    bool changed_ = false;  // since the memory file was last synced
    std::vector<uint8_t> readout_;
};

}  // namespace sim
