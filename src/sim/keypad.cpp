#include "sim/keypad.h"

#include <algorithm>
#include <utility>

#include "sim/keypad_image.h"

namespace sim {
namespace {

constexpr uint8_t kAck = 0xFA;
constexpr uint8_t kResend = 0xFE;
constexpr uint8_t kSetAddress = 0xEB;
constexpr uint8_t kWriteData = 0xEA;
constexpr uint8_t kReadData = 0xEC;
constexpr uint8_t kReadAll = 0x80;
constexpr uint8_t kClose = 0xED;

}  // namespace

Keypad::Keypad(const Memory& memory, Fault fault)
    : own_memory_(memory), memory_(own_memory_.data()), fault_(fault) {}

Keypad::Keypad(std::unique_ptr<MemoryFile> memory_file, Fault fault)
    : memory_file_(std::move(memory_file)), memory_(memory_file_->bytes()), fault_(fault) {}

Memory Keypad::memory() const {
    Memory copy;
    std::copy(memory_, memory_ + kMemorySize, copy.begin());
    return copy;
}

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
        return kResend;
    }
    return take(byte);
}

uint8_t Keypad::take(uint8_t byte) {
    switch (state_) {
        case State::kData:
            if (!command_may_follow() || (byte != kSetAddress && byte != kClose)) {
                store(byte);
                break;
            }
            state_ = State::kCommand;
            return take(byte);
        case State::kCommand:
            if (byte == kSetAddress) state_ = State::kAddressHigh;
            if (byte == kClose) state_ = State::kCloseArgument;
            if (byte == kWriteData) start_data_run();
            if (byte == kReadData) state_ = State::kReadArgument;
            break;
        case State::kAddressHigh:
            address_high_ = byte;
            state_ = State::kAddressLow;
            break;
        case State::kAddressLow:
            // Bits 0-3 of the first byte are bits 8-11, its bit 6 is bit 7; the second byte
            // brings bits 0-6.
            address_ =
                ((address_high_ & 0x0F) << 8) | ((address_high_ & 0x40) << 1) | (byte & 0x7F);
            state_ = State::kCommand;
            break;
        case State::kCloseArgument:
            state_ = State::kCommand;
            return close_run(byte) ? kAck : kResend;
        case State::kReadArgument:
            if (byte == kReadAll) {
                readout_ = transfer_encode(keypad_image(memory()));
                if (fault_.kind == Fault::kCut)
                    readout_.resize(std::min(readout_.size(), static_cast<size_t>(fault_.n)));
            }
            state_ = State::kCommand;
            break;
    }
    return kAck;
}

void Keypad::start_data_run() {
    state_ = State::kData;
    if (address_ < kHeaderSize)
        field_left_ = kHeaderSize - address_;
    else if (address_ >= kKeyTable && address_ < kContents)
        field_left_ = 2 - (address_ - kKeyTable) % 2;
    else
        field_left_ = 0;
    content_run_ = address_ >= kContents;
    run_length_ = 0;
}

bool Keypad::command_may_follow() const {
    if (field_left_ > 0) return false;
    return !content_run_ || (run_length_ > 0 && last_stored_ == 0);
}

void Keypad::store(uint8_t byte) {
    memory_[address_] = byte;
    address_ = (address_ + 1) % kMemorySize;
    if (field_left_ > 0) --field_left_;
    ++run_length_;
    last_stored_ = byte;
    changed_ = true;
}

// False when the memory file could not be brought to disk; the next close tries again.
bool Keypad::close_run(uint8_t argument) {
    if (argument != 0 || !changed_ || !memory_file_) return true;
    if (!memory_file_->sync()) return false;
    changed_ = false;
    return true;
}

std::vector<uint8_t> Keypad::take_readout() {
    return std::exchange(readout_, {});
}

}  // namespace sim
