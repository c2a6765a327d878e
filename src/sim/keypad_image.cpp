// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/keypad_image.h"

#include "platform/pc/keypad_protocol.h"

namespace sim {
namespace {

constexpr uint8_t kMarkConfig = 0xFC;
constexpr uint8_t kMarkKey = 0xFA;
constexpr uint8_t kMarkData = 0xFB;
constexpr uint8_t kMarkEnd = 0xFD;
constexpr int kKeyNumbers = 128;
constexpr int kMaxContent = 255;

// An image cannot carry a byte of 0xFA or more inside a record.
bool carried(uint8_t byte) {
    return byte < kMarkKey;
}

// Kinds 0 and 1 hold their one byte (a special code) in the entry itself; the others a content
// from its address up to its 0, at most 255 bytes.
void append_content(const Memory& memory, uint8_t first, uint8_t second,
                    std::vector<uint8_t>* image) {
    if (kind_of_entry(first) <= 1) {
        if (second != 0 && carried(second)) image->push_back(second);
        return;
    }
    int address = unpack_address(first, second);
    for (int n = 0; n < kMaxContent; ++n) {
        uint8_t byte = memory[static_cast<size_t>(address)];
        if (byte == 0 || !carried(byte)) return;
        image->push_back(byte);
        address = (address + 1) % KEYPAD_MEMORY_SIZE;
    }
}

}  // namespace

std::vector<uint8_t> keypad_image(const Memory& memory) {
    std::vector<uint8_t> image = {kMarkConfig, memory[2], memory[3]};
    for (int k = 0; k < kKeyNumbers; ++k) {
        uint8_t first = memory[static_cast<size_t>(key_table_address(k))];
        uint8_t second = memory[static_cast<size_t>(key_table_address(k)) + 1];
        image.insert(image.end(),
                     {kMarkKey, static_cast<uint8_t>(k), kMarkData, kind_of_entry(first)});
        append_content(memory, first, second, &image);
    }
    image.push_back(kMarkEnd);
    return image;
}

std::vector<uint8_t> transfer_encode(const std::vector<uint8_t>& image) {
    std::vector<uint8_t> stream;
    for (uint8_t byte : image) {
        if (byte >= kMarkKey && byte <= kMarkEnd) {
            stream.push_back(byte);
        } else {
            stream.push_back(static_cast<uint8_t>((byte >> 4) + 2));
            stream.push_back(static_cast<uint8_t>((byte & 0x0F) + 2));
        }
    }
    return stream;
}

}  // namespace sim
