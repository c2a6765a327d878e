// SPDX-License-Identifier: GPL-3.0-or-later
// Random key maps as a shop would have them, written into the simulated keypad and read back, as
// Alt+W then Alt+R and as `write` then `read`: every kind, contents up to 255 bytes holding the
// keypad's own command bytes, totals up to the keypad's 3457 bytes, and the spare cell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/map_files.h"
#include "cli/options.h"
#include "core/model/keymap.h"
#include "files/snapshot.h"
#include "link/program.h"
#include "platform/terminal/clock.h"
#include "support/program_test.h"
#include "support/sim_keypad.h"

namespace {

constexpr int kRuns = 25;
constexpr uint8_t kSpecialCodes[] = {CAPS_LOCK_CODE, NUM_LOCK_CODE, SCROLL_LOCK_CODE, 1, 7, 15};
// The keypad's command bytes and the bytes it converts, more often than chance would give them.
constexpr uint8_t kTellingBytes[] = {0xEA, 0xEB, 0xED, 0xEC, 0xE0, 0x88, 0x7C, 0x80};

// How many key numbers reach each cell: a cell's content is written once for each of them (the
// spare cell's for every key number without a key of its own).
std::vector<int> key_numbers_of_cells() {
    std::vector<int> count(SNAPSHOT_CELLS, 0);
    for (int k = 0; k < KEY_NUMBERS; ++k) {
        int position = position_key(k);
        int row = position >> 8, col = position & 0xFF;
        int cell = row == SPARE_ROW && col == SPARE_COL ? SPARE_CELL : row * KEYPAD_COLS + col;
        ++count[static_cast<size_t>(cell)];
    }
    return count;
}
const std::vector<int> kKeyNumbers = key_numbers_of_cells();

int uniform(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

void fill_content(std::mt19937& rng, CellContent* cell, uint8_t kind, int length) {
    cell->attr = kind;
    cell->length = length;
    for (int i = 0; i < length; ++i)
        cell->bytes[i] =
            uniform(rng, 0, 3) == 0
                ? kTellingBytes[uniform(rng, 0, std::size(kTellingBytes) - 1)]
                : static_cast<uint8_t>(uniform(rng, 1, 0xF9));  // an image carries these
}

// Fits both the 3457 bytes counted for contents and the keypad's memory from 512 to 4095, where
// every content of a key number takes its 0 as well.
KeyMapSnapshot random_keymap(std::mt19937& rng) {
    KeyMapSnapshot map = empty_snapshot();
    // Bit 7 set or not; 0xFA and above are markers, which no image can carry.
    map.sysctrl = static_cast<uint8_t>(uniform(rng, 0, 0xF9));
    map.mcrctrl = static_cast<uint8_t>(uniform(rng, 0, 0xF9));
    int counted = uniform(rng, 0, 3) == 0 ? KEYPAD_CONTENT_MEMORY : uniform(rng, 0, 3457);
    int memory = KEYPAD_MEMORY_SIZE - MACRO_BASE;
    auto take = [&](int cell, int longest) {
        int key_numbers = kKeyNumbers[static_cast<size_t>(cell)];
        if (key_numbers == 0) return;
        uint8_t kind = static_cast<uint8_t>(uniform(rng, 0, 3));
        if (kind == SPECIAL_CODE && counted >= key_numbers) {  // its code counts as a byte
            map.cells[cell] = {kind, 1, {kSpecialCodes[uniform(rng, 0, 5)]}, ""};
            counted -= key_numbers;
            return;
        }
        int most = std::min({longest, counted / key_numbers, memory / key_numbers - 1});
        if (kind <= SPECIAL_CODE || most < 1) return;
        int length = uniform(rng, 0, 2) == 0 ? most : uniform(rng, 1, most);
        fill_content(rng, &map.cells[cell], kind, length);
        counted -= length * key_numbers;
        memory -= (length + 1) * key_numbers;
    };
    take(SPARE_CELL, 6);
    std::vector<int> cells(KEYPAD_CELLS);
    std::iota(cells.begin(), cells.end(), 0);
    std::shuffle(cells.begin(), cells.end(), rng);
    for (int cell : cells) take(cell, MAX_CONTENT);
    return map;
}

// What the keypad gives back for a map: the option bytes without bit 7, and 0x7C after 0xE0 as
// the key map holds Print Screen, 0x88.
KeyMapSnapshot as_the_keypad_keeps_it(KeyMapSnapshot map) {
    map.sysctrl &= 0x7F;
    map.mcrctrl &= 0x7F;
    for (CellContent& cell : map.cells)
        for (int i = 1; i < cell.length; ++i)
            if (cell.bytes[i - 1] == EXT_PREFIX && cell.bytes[i] == 0x7C)
                cell.bytes[i] = PRTSC_CODE;
    return map;
}

int counted_length(const KeyMapSnapshot& map) {
    int total = 0;
    for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell)
        total += map.cells[cell].length * kKeyNumbers[static_cast<size_t>(cell)];
    return total;
}

void expect_same(const KeyMapSnapshot& expected, const KeyMapSnapshot& got,
                 const std::string& context) {
    EXPECT_EQ(got.sysctrl, expected.sysctrl) << context;
    EXPECT_EQ(got.mcrctrl, expected.mcrctrl) << context;
    for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell) {
        const CellContent& a = expected.cells[cell];
        const CellContent& b = got.cells[cell];
        std::string where = context + ", " + cell_name(cell);
        EXPECT_EQ(b.attr, a.attr) << where;
        EXPECT_EQ(std::vector<uint8_t>(b.bytes, b.bytes + b.length),
                  std::vector<uint8_t>(a.bytes, a.bytes + a.length))
            << where;
    }
}

class RoundTrip : public ProgramTest {
  protected:
    std::mt19937 rng_{718};
};

// The maps of the runs on the screen, the same every time: the generator's seed is fixed.
const std::vector<KeyMapSnapshot>& random_keymaps() {
    static const std::vector<KeyMapSnapshot> maps = [] {
        std::mt19937 rng{718};
        std::vector<KeyMapSnapshot> generated;
        generated.reserve(kRuns);
        for (int run = 0; run < kRuns; ++run) generated.push_back(random_keymap(rng));
        return generated;
    }();
    return maps;
}

TEST(RoundTripMaps, OneIsAsFullAsTheKeypadAllows) {
    int largest = 0;
    for (const KeyMapSnapshot& map : random_keymaps())
        largest = std::max(largest, counted_length(map));
    EXPECT_EQ(largest, KEYPAD_CONTENT_MEMORY) << "no map was as full as the keypad allows";
}

// One run a test, each in a program of its own.
class RoundTripRun : public RoundTrip, public ::testing::WithParamInterface<int> {};

TEST_P(RoundTripRun, AltWThenAltRBringsBackEveryRandomMap) {
    const int run = GetParam();
    SimKeypad keypad;
    const KeyMapSnapshot& map = random_keymaps()[static_cast<size_t>(run)];
    apply_snapshot(map, &gKeymapSet);
    press({"Alt+W", "y"});
    then([] { EXPECT_EQ(status_line(), "Program OK!  | Press any key to continue"); });
    press({"Enter"});
    then([] {
        apply_snapshot(empty_snapshot(), &gKeymapSet);
    });  // nothing left to see but the keypad's
    press({"Alt+R", "y"});
    then([] { EXPECT_EQ(status_line(), "Load data OK!  | Press any key to continue"); });
    press({"Enter", "Alt+X"});
    run_program();
    expect_same(as_the_keypad_keeps_it(map), take_snapshot(gKeymapSet),
                "run " + std::to_string(run));
}

INSTANTIATE_TEST_SUITE_P(Each, RoundTripRun, ::testing::Range(0, kRuns));

TEST_F(RoundTrip, WriteThenReadBringsBackEveryRandomMap) {
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("round-trip-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto run_command = [&](std::vector<std::string> arguments) {
        cli::Options options;
        options.sim_memory = (folder / "keypad.mem").string();
        options.no_backup = arguments[0] == "write";  // no backups in the user's home
        options.arguments = std::move(arguments);
        testing::internal::CaptureStderr();
        int status = cli::run_command(options);
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0) << message;
        return status;
    };
    for (int run = 0; run < kRuns; ++run) {
        KeyMapSnapshot map = random_keymap(rng_);
        std::string written = (folder / "written.kmp").string();
        std::string read = (folder / "read.kmp").string();
        std::string error;
        ASSERT_TRUE(cli::save_map(written, cli::MapForm::kImage, map, &error)) << error;
        ASSERT_EQ(run_command({"write", written}), 0);
        ASSERT_EQ(run_command({"read", read}), 0);
        KeyMapSnapshot back;
        ASSERT_TRUE(cli::load_map(read, &back, &error)) << error;
        expect_same(as_the_keypad_keeps_it(map), back, "run " + std::to_string(run));
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
