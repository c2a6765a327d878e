// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/keypad.h"

#include <algorithm>
#include <utility>

#include "platform/pc/keypad_protocol.h"
#include "sim/keypad_image.h"

namespace sim {

// Takes the host's bytes one at a time: receive() counts each and applies the fault, and take()
// moves the state machine that sets the address, stores data, closes a run or builds a read-out.
// All of it works through memory_, which points either into this object or into the memory file's
// bytes. A read-out is left in readout_ for take_readout(), to be called after receive().
Keypad::Keypad(const Memory& memory, Fault fault)
    : own_memory_(memory), memory_(own_memory_.data()), fault_(fault) {}

// memory_file_ is declared before memory_ and so is initialised first; bytes() must be asked of
// the member, as the parameter is empty after the move.
Keypad::Keypad(std::unique_ptr<MemoryFile> memory_file, Fault fault)
    : memory_file_(std::move(memory_file)), memory_(memory_file_->bytes()), fault_(fault) {}

Memory Keypad::memory() const {
    Memory copy;
    std::copy(memory_, memory_ + KEYPAD_MEMORY_SIZE, copy.begin());
    return copy;
}

// Counting starts at 1: with kSilent and n = 3, bytes 1 and 2 are answered and the third is not.
bool Keypad::answers(long count) const {
    switch (fault_.kind) {
        case Fault::kAbsent:
            return false;
        case Fault::kSilent:
            return count < fault_.n;
        default:
            return true;
    }
}

std::optional<uint8_t> Keypad::receive(uint8_t byte) {
    ++received_;
    if (!answers(received_)) return std::nullopt;
    if (fault_.kind == Fault::kNak && received_ == fault_.n) {
        state_ = State::kCommand;  // the byte is refused and the command it belonged to dropped
        return KBD_RESEND;
    }
    // state_ stays as it was, so the next byte is read in the lost one's place: after a lost high
    // address byte, the low one is taken as high.
    if (fault_.kind == Fault::kDrop && received_ == fault_.n) return KBD_ACK;
    return take(byte);
}

uint8_t Keypad::take(uint8_t byte) {
    switch (state_) {
        case State::kData:
            if (!command_may_follow() || (byte != CMD_SET_ADDRESS && byte != CMD_CLOSE)) {
                store(byte);
                break;
            }
            state_ = State::kCommand;
            // The state is already kCommand, so this goes one call deep and the byte is read as a
            // command.
            return take(byte);
        case State::kCommand:
            if (byte == CMD_SET_ADDRESS) state_ = State::kAddressHigh;
            if (byte == CMD_CLOSE) state_ = State::kCloseArgument;
            if (byte == CMD_WRITE_DATA) {
                state_ = State::kData;
                run_length_ = 0;
            }
            if (byte == CMD_READ_DATA) state_ = State::kReadArgument;
            break;
        case State::kAddressHigh:
            address_high_ = byte;
            state_ = State::kAddressLow;
            break;
        case State::kAddressLow:
            address_ = unpack_address(address_high_, byte);
            state_ = State::kCommand;
            break;
        case State::kCloseArgument:
            // Set before the close is tried, so after a refusal the host must send CMD_CLOSE
            // again, not just its argument.
            state_ = State::kCommand;
            return close_run(byte) ? KBD_ACK : KBD_RESEND;
        case State::kReadArgument:
            if (byte == READ_DATA_ALL) {
                readout_ = transfer_encode(keypad_image(memory()));
                if (fault_.kind == Fault::kCut)
                    readout_.resize(std::min(readout_.size(), static_cast<size_t>(fault_.n)));
            }
            state_ = State::kCommand;
            break;
    }
    return KBD_ACK;
}

// By the field the last byte stored went to; before the first byte, a run into a field must
// store at least one.
bool Keypad::command_may_follow() const {
    if (run_length_ == 0) return address_ >= KEYPAD_HEADER_SIZE && address_ < KEY_TABLE_BASE;
    // Adding the memory size keeps the result from going negative after a wrap: address_ 0 gives
    // 4095.
    int last = (address_ + KEYPAD_MEMORY_SIZE - 1) % KEYPAD_MEMORY_SIZE;
    if (last < KEYPAD_HEADER_SIZE) return last == KEYPAD_HEADER_SIZE - 1;
    if (last < KEY_TABLE_BASE) return true;
    // An entry ends with its second byte, at an odd offset: after 257 a command may follow, after
    // 258 it may not.
    if (last < MACRO_BASE) return (last - KEY_TABLE_BASE) % 2 == 1;
    return last_stored_ == 0;
}

void Keypad::store(uint8_t byte) {
    // Must precede keep(), which writes the byte to the file as the memory holds it.
    memory_[address_] = byte;
    if (memory_file_) memory_file_->keep(address_);
    address_ = (address_ + 1) % KEYPAD_MEMORY_SIZE;
    ++run_length_;
    last_stored_ = byte;
    changed_ = true;
}

// False when the memory file could not be brought to disk; the next close tries again.
bool Keypad::close_run(uint8_t argument) {
    // With nothing to bring to disk, the close succeeds at once.
    if (argument != 0 || !changed_ || !memory_file_) return true;
    if (!memory_file_->sync()) return false;
    changed_ = false;
    return true;
}

std::vector<uint8_t> Keypad::take_readout() {
    // Leaves readout_ empty; otherwise the controller would arm the same stream again after every
    // later byte.
    return std::exchange(readout_, {});
}

}  // namespace sim
