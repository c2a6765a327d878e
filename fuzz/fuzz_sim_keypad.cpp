// SPDX-License-Identifier: GPL-3.0-or-later
// Any byte stream from the host into the simulated keypad, under any fault. It never crashes,
// its memory file keeps its 4096 bytes, and it answers every byte as a keypad does: 0xFA when
// taken, 0xFE for the byte a nak fault refuses, nothing when absent or silent; a read-out it
// sends is a transfer-encoded image.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/image.h"
#include "keymap_checks.h"
#include "sim/keypad.h"
#include "sim/keypad_memory.h"

namespace {

// On a memory file system where one is at hand: every close writes the file.
std::string memory_file() {
    static std::string path;
    if (path.empty()) {
        char folder[] = "/dev/shm/vrn718-fuzz-XXXXXX";
        char fallback[] = "/tmp/vrn718-fuzz-XXXXXX";
        const char* made = mkdtemp(folder);
        if (!made) made = mkdtemp(fallback);
        fuzz::require(made != nullptr);
        path = std::string(made) + "/keypad.mem";
    }
    return path;
}

sim::Fault fault_from(uint8_t kind, uint8_t n) {
    sim::Fault fault;
    fault.kind = static_cast<sim::Fault::Kind>(kind % 6);
    if (fault.kind == sim::Fault::kStuck) fault.kind = sim::Fault::kNone;  // a controller fault
    fault.n = 1 + n;
    return fault;
}

bool expected_to_answer(const sim::Fault& fault, long count) {
    if (fault.kind == sim::Fault::kAbsent) return false;
    if (fault.kind == sim::Fault::kSilent) return count < fault.n;
    return true;
}

// Markers as single bytes, every other byte as two halves of 2 to 17; an uncut one ends with the
// end marker and carries an image the parser reads to an end marker.
void check_readout(const std::vector<uint8_t>& stream, const sim::Fault& fault) {
    if (fault.kind == sim::Fault::kCut)
        fuzz::require(stream.size() <= static_cast<size_t>(fault.n));
    std::vector<uint8_t> image;
    for (size_t i = 0; i < stream.size(); ++i) {
        uint8_t b = stream[i];
        if (b >= MARK_KEY && b <= MARK_END) {
            image.push_back(b);
            continue;
        }
        fuzz::require(b >= 2 && b <= 17);
        if (i + 1 == stream.size()) break;  // a cut stream may end between the halves
        uint8_t low = stream[++i];
        fuzz::require(low >= 2 && low <= 17);
        image.push_back(static_cast<uint8_t>((b - 2) * 16 + (low - 2)));
    }
    if (fault.kind == sim::Fault::kCut && (image.empty() || image.back() != MARK_END)) return;
    fuzz::require(!image.empty() && image.back() == MARK_END && image.front() == MARK_CONFIG);
    // Memory the host filled with marker bytes reads out as markers, as on a real keypad: the parse
    // then stops at an earlier end marker.
    int length = static_cast<int>(image.size());
    int end = parse_disk_buff(image.data(), length, length, true, gKeymapSet);
    fuzz::require(end < length && image[static_cast<size_t>(end)] == MARK_END);
    fuzz::check_keymap(gKeymapSet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    sim::Fault fault = fault_from(data[0], data[1]);
    const std::string path = memory_file();
    unlink(path.c_str());
    std::string error;
    std::unique_ptr<sim::MemoryFile> memory_file = sim::MemoryFile::open(path, &error);
    fuzz::require(memory_file != nullptr);
    {
        sim::Keypad keypad(std::move(memory_file), fault);
        reset_keymap();
        for (size_t i = 2; i < size; ++i) {
            long count = static_cast<long>(i - 1);
            std::optional<uint8_t> answer = keypad.receive(data[i]);
            fuzz::require(answer.has_value() == expected_to_answer(fault, count));
            if (answer) {
                bool refused = fault.kind == sim::Fault::kNak && count == fault.n;
                fuzz::require(*answer == (refused ? 0xFE : 0xFA));
            }
            std::vector<uint8_t> readout = keypad.take_readout();
            if (!readout.empty()) check_readout(readout, fault);
        }
    }
    // The keypad has let its file go: it is whole and a next program may take it.
    struct stat file;
    fuzz::require(stat(path.c_str(), &file) == 0 && file.st_size == KEYPAD_MEMORY_SIZE);
    // Unless the bytes written over address 0 took the signature away: then the file is no longer
    // keypad memory, and it is refused, as any such file is.
    uint8_t head[2] = {};
    FILE* raw = fopen(path.c_str(), "rb");
    fuzz::require(raw && fread(head, 1, 2, raw) == 2);
    fclose(raw);
    bool signed_memory = head[0] == KEYPAD_SIGNATURE[0] && head[1] == KEYPAD_SIGNATURE[1];
    sim::Memory memory;
    fuzz::require(sim::load_memory_file(path, &memory, &error) == signed_memory);
    fuzz::require((sim::MemoryFile::open(path, &error) != nullptr) == signed_memory);
    return 0;
}
