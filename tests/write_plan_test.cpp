// SPDX-License-Identifier: GPL-3.0-or-later
// What apply sends instead of the whole map: the runs in which the memory a full write of the
// keypad's map left differs from what a full write of the new map leaves. Sent to the simulated
// keypad, they must leave exactly the memory of a full write.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/map_files.h"
#include "core/model/keymap.h"
#include "files/image.h"
#include "files/snapshot.h"
#include "link/program.h"
#include "link/readout.h"
#include "link/write_plan.h"
#include "pipeline/keymap_sets.h"
#include "platform/ports/ports.h"
#include "platform/terminal/clock.h"
#include "sim/controller.h"
#include "sim/keypad.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Runs = std::vector<std::pair<int, int>>;  // address, length
using Map = std::unique_ptr<KEYMAP_SET>;

KEYMAP& cell(KEYMAP_SET* map, const char* name) {
    int c = cell_from_name(name);
    return map->key[cell_row(c)][cell_col(c)];
}

void set(KEYMAP_SET* map, const char* name, uint8_t kind, const Bytes& bytes) {
    KEYMAP& key = cell(map, name);
    key.attr = kind;
    std::fill(std::begin(key.keyvalue), std::end(key.keyvalue), 0);
    std::copy(bytes.begin(), bytes.end(), key.keyvalue);
}

// Key numbers: A0 2, A1 3, A2 4, A4 6, A5 7, B0 10, K4 86. Contents from 512 on: A0 at 512 to
// 514, A1 515 to 517, B0 518 to 520 (it starts with 0xEB, which the keypad takes for a command
// right behind a field), K4 521 and 522.
Map small_till() {
    Map map = pipeline::new_keymap_set();
    set(map.get(), "A0", ASCII_CODE, {'a', 'b'});
    set(map.get(), "A1", SCAN_CODE, {0x1C, 0x32});
    set(map.get(), "A2", SPECIAL_CODE, {CAPS_LOCK_CODE});
    set(map.get(), "B0", ASCII_CODE, {0xEB, 'x'});
    set(map.get(), "K4", SCAN_CODE, {0x1C});
    return map;
}

// The simulated keypad holding `memory`, on the virtual clock, as the port back end.
class Keypad {
  public:
    explicit Keypad(const sim::Memory& memory, sim::Fault fault = {})
        : keypad_(memory, fault), controller_(keypad_, false), port(link_port(controller_)) {
        platform::set_clock(&clock_);
    }
    ~Keypad() { platform::set_clock(nullptr); }
    sim::Memory memory() const { return keypad_.memory(); }

  private:
    platform::VirtualClock clock_;
    sim::Keypad keypad_;
    sim::Controller controller_;

  public:
    LINK_PORT port;
};

// The memory that programming `map` whole leaves on a keypad holding `before`; with a fault, as
// far as the run got.
sim::Memory full_write(const sim::Memory& before, const KEYMAP_SET& map, sim::Fault fault = {}) {
    Keypad keypad(before, fault);
    gKeymapSet = map;
    int echo = send_keymap(keypad.port, gKeymapSet, NO_PROGRAM_PROGRESS);
    EXPECT_EQ(echo == KBD_ACK, fault.kind == sim::Fault::kNone);
    return keypad.memory();
}

// The key map the keypad gives on a read-out.
Map read_out(const sim::Memory& memory) {
    Keypad keypad(memory);
    uint8_t image[READOUT_BUFF_SIZE];
    EXPECT_EQ(load_pos_data(keypad.port, image, NO_READOUT_PROGRESS).end, READOUT_OK);
    Map map = pipeline::new_keymap_set();
    parse_disk_buff(image, READOUT_BUFF_SIZE, READOUT_SCAN_LIMIT, true, *map);
    return map;
}

struct Planned {
    Runs runs;
    int length;  // bytes sent
    sim::Memory memory;
};

// What apply does: the runs from the keypad's read-out to `wanted`, sent to the keypad.
Planned partial_write(const sim::Memory& before, const KEYMAP_SET& wanted) {
    auto held = std::make_unique<KEYPAD_IMAGE>(), image = std::make_unique<KEYPAD_IMAGE>();
    EXPECT_TRUE(make_keypad_image(*read_out(before), held.get()));
    EXPECT_TRUE(make_keypad_image(wanted, image.get()));
    auto plan = std::make_unique<WRITE_PLAN>();
    plan_write(*held, *image, plan.get());
    Planned planned = {{}, runs_length(plan->runs, plan->count), {}};
    for (int r = 0; r < plan->count; ++r)
        planned.runs.emplace_back(plan->runs[r].address, plan->runs[r].length);
    Keypad keypad(before);
    EXPECT_EQ(send_runs(keypad.port, *image, plan->runs, plan->count, NO_PROGRAM_PROGRESS),
              KBD_ACK);
    planned.memory = keypad.memory();
    return planned;
}

// The same to the keypad: every byte a full write stores.
bool same_on_keypad(const KEYMAP_SET& a, const KEYMAP_SET& b) {
    auto x = std::make_unique<KEYPAD_IMAGE>(), y = std::make_unique<KEYPAD_IMAGE>();
    make_keypad_image(a, x.get());
    make_keypad_image(b, y.get());
    return std::equal(x->bytes, x->bytes + KEYPAD_MEMORY_SIZE, y->bytes) &&
           std::equal(x->flags, x->flags + KEYPAD_MEMORY_SIZE, y->flags);
}

TEST(WritePlan, RunsCoverWhatDiffersToTheEndOfItsFieldAndLeaveTheMemoryOfAFullWrite) {
    struct Case {
        const char* name;
        void (*change)(KEYMAP_SET* map);
        Runs runs;
    } cases[] = {
        {"no change", [](KEYMAP_SET*) {}, {}},
        {"bit 7 of the options, which is never sent",
         [](KEYMAP_SET* m) { m->sysctrl |= 0x80; },
         {}},
        {"one byte: the byte and the rest of its content",
         [](KEYMAP_SET* m) { cell(m, "A1").keyvalue[1] = 0x33; },
         {{516, 2}}},
        {"the first and the last key",
         [](KEYMAP_SET* m) {
             cell(m, "A0").keyvalue[1] = 'c';
             cell(m, "K4").keyvalue[0] = 0x1D;
         },
         {{513, 2}, {521, 2}}},
        {"sysctrl: to the end of the header", [](KEYMAP_SET* m) { m->sysctrl = 0x01; }, {{2, 2}}},
        {"mcrctrl", [](KEYMAP_SET* m) { m->mcrctrl = 0x0E; }, {{3, 1}}},
        // The table entries after it point one further; the contents behind it move, as one
        // run but where B0's 0xEB would follow a content's 0.
        {"a content one byte longer",
         [](KEYMAP_SET* m) { cell(m, "A0").keyvalue[2] = 'c'; },
         {{263, 1}, {277, 1}, {429, 1}, {514, 5}, {519, 5}}},
        {"an emptied key",
         [](KEYMAP_SET* m) { set(m, "A1", NO_DEFINE, {}); },
         {{262, 2}, {277, 1}, {429, 1}, {515, 5}}},
        {"two entries three bytes apart share one address",
         [](KEYMAP_SET* m) {
             cell(m, "A2").keyvalue[0] = NUM_LOCK_CODE;
             set(m, "A4", SPECIAL_CODE, {SCROLL_LOCK_CODE});
         },
         {{265, 5}}},
        {"two entries four bytes apart do not",
         [](KEYMAP_SET* m) {
             cell(m, "A2").keyvalue[0] = NUM_LOCK_CODE;
             set(m, "A5", SPECIAL_CODE, {SCROLL_LOCK_CODE});
         },
         {{265, 1}, {270, 2}}},
    };
    Map base = small_till();
    sim::Memory programmed = full_write(sim::new_keypad_memory(), *base);
    for (const Case& c : cases) {
        Map wanted = small_till();
        c.change(wanted.get());
        Planned planned = partial_write(programmed, *wanted);
        EXPECT_EQ(planned.runs, c.runs) << c.name;
        EXPECT_EQ(planned.memory, full_write(programmed, *wanted)) << c.name;
        EXPECT_TRUE(same_on_keypad(*read_out(planned.memory), *wanted)) << c.name;
        int expected_length = c.runs.empty() ? 0 : 2;
        for (auto [address, length] : c.runs) expected_length += 4 + length;
        EXPECT_EQ(planned.length, expected_length) << c.name;
    }
}

// What a full write left on a keypad whose memory held other bytes (0xAA 0x55 0x01 0x02, then
// (37 * address + 11) & 0xFF) when it sent each key's table entry and content in turn, recorded
// from that sequence: the runs must leave the same memory, byte for byte, and send no more than
// the fewest bytes that do: the header's run, one run from the key table on, a new run where a
// content begins with what the keypad would take for a command, and the closing pair.
TEST(WritePlan, AFullWriteLeavesTheMemoryTheKeyByKeySequenceLeftInTheFewestBytes) {
    sim::Memory other = {0xAA, 0x55, 0x01, 0x02};
    for (int a = KEYPAD_HEADER_SIZE; a < KEYPAD_MEMORY_SIZE; ++a)
        other[static_cast<size_t>(a)] = static_cast<uint8_t>((37 * a + 11) & 0xFF);
    struct Case {
        const char* map;
        int commands_at_content_start;
    } cases[] = {{"shop_map", 0}, {"every_key_map", 1}, {"spare_map", 0}};
    for (const Case& c : cases) {
        std::string folder = std::string(VRN_TEST_DATA_DIR) + "/fixtures/full_write/";
        KeyMapSnapshot snapshot;
        std::string error;
        ASSERT_TRUE(cli::load_map(folder + c.map + ".txt", &snapshot, &error)) << error;
        std::string hex = read_text(folder + c.map + ".mem.hex");
        std::erase(hex, '\n');
        ASSERT_EQ(hex.size(), 2u * KEYPAD_MEMORY_SIZE) << c.map;
        sim::Memory recorded;
        for (size_t a = 0; a < recorded.size(); ++a)
            recorded[a] = static_cast<uint8_t>(std::stoi(hex.substr(2 * a, 2), nullptr, 16));
        std::unique_ptr<KEYMAP_SET> map = pipeline::keymap_set_of(snapshot);
        EXPECT_EQ(full_write(other, *map), recorded) << c.map;
        int fewest = (4 + KEYPAD_HEADER_SIZE) + (4 + content_end_address(*map) - KEY_TABLE_BASE) +
                     4 * c.commands_at_content_start + 2;
        EXPECT_EQ(programming_length(*map), fewest) << c.map;
    }
}

// A full write writes every table entry before the contents they point to: cut anywhere, the
// keypad reads out as a map from which the plan mends it (a cut in the key-by-key order could
// leave a key reading empty that the plan then left alone).
TEST(WritePlan, AKeypadLeftHalfProgrammedAnywhereIsMendedByThePlan) {
    Map base = small_till();
    sim::Memory programmed = full_write(sim::new_keypad_memory(), *base);
    Map wanted = small_till();
    cell(wanted.get(), "A0").keyvalue[2] = 'c';
    int length = programming_length(*wanted);
    for (int cut = 1; cut <= length - 2; ++cut) {
        sim::Memory before = full_write(programmed, *wanted, {sim::Fault::kNak, cut});
        Planned planned = partial_write(before, *wanted);
        EXPECT_TRUE(same_on_keypad(*read_out(planned.memory), *wanted)) << "cut at " << cut;
    }
}

// Every key of a till's full map changed in three ways: its last byte, one byte more, emptied.
TEST(WritePlan, EveryChangeToAKeyOfAFullTillMapLeavesTheMemoryOfAFullWrite) {
    KeyMapSnapshot till;
    std::string error;
    ASSERT_TRUE(cli::load_map(VRN_TEST_DATA_DIR "/vm/full_map.txt", &till, &error)) << error;
    Map base = pipeline::new_keymap_set();
    apply_snapshot(till, base.get());
    sim::Memory programmed = full_write(sim::new_keypad_memory(), *base);
    gKeymapSet = *base;
    int whole = programming_length(gKeymapSet);
    int changed = 0;
    for (int c = 0; c < KEYPAD_CELLS; ++c) {
        const CellContent& key = till.cells[c];
        if (key.attr <= SPECIAL_CODE || key.length == 0) continue;
        std::string name = cell_name(c);
        Map wanted;
        // The map with this key to be changed.
        auto key_to_change = [&] {
            wanted = pipeline::new_keymap_set();
            *wanted = *base;
            return &wanted->key[cell_row(c)][cell_col(c)];
        };
        // The last byte, the length kept.
        key_to_change()->keyvalue[key.length - 1] = key.bytes[key.length - 1] == 0x1C ? 0x1D : 0x1C;
        Planned planned = partial_write(programmed, *wanted);
        EXPECT_EQ(planned.memory, full_write(programmed, *wanted)) << name << " last byte";
        EXPECT_EQ(planned.length, 4 + 2 + 2) << name << ": the byte and its 0, once addressed";

        if (key.length < MAX_CONTENT) {
            key_to_change()->keyvalue[key.length] = 0x1C;
            planned = partial_write(programmed, *wanted);
            EXPECT_EQ(planned.memory, full_write(programmed, *wanted)) << name << " longer";
            EXPECT_LT(planned.length, whole) << name << " longer";
        }

        KEYMAP* emptied = key_to_change();
        emptied->attr = NO_DEFINE;
        std::fill(std::begin(emptied->keyvalue), std::end(emptied->keyvalue), 0);
        planned = partial_write(programmed, *wanted);
        EXPECT_EQ(planned.memory, full_write(programmed, *wanted)) << name << " emptied";
        ++changed;
    }
    EXPECT_GT(changed, 40) << "the till map has its keys";
}

}  // namespace
