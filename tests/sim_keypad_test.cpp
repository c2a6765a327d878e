// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "core/model/keymap.h"
#include "link/channel.h"
#include "platform/ports/ports.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/frontend.h"
#include "platform/terminal/scripted_frontend.h"
#include "sim/keypad.h"
#include "sim/keypad_image.h"
#include "support/sim_keypad.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The simulated keypad on a virtual clock with scripted console keys.
class SimulatedKeypad : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::set_clock(&clock_);
        platform::set_frontend(&keys_);
    }
    void TearDown() override {
        platform::set_clock(nullptr);
        platform::set_frontend(nullptr);
    }

    // Reads what the controller holds, polling at most `polls` times, 1 ms after each poll
    // that finds nothing.
    static Bytes drain(LINK_PORT& port, int polls) {
        Bytes bytes;
        for (int i = 0; i < polls; ++i) {
            if (read_port(port, platform::kPortStatus) & 0x01)
                bytes.push_back(read_port(port, platform::kPortData));
            else
                platform::delay(1);
        }
        return bytes;
    }

    // The request, then the stream as the read-out takes it: with IRQ1 masked until the end.
    static Bytes read_out(LINK_PORT& port, int polls) {
        EXPECT_EQ(send_cmd(port, 0xEC), 0xFA);
        EXPECT_EQ(send_cmd(port, 0x80), 0xFA);
        mask_irq1(port);
        Bytes stream = drain(port, polls);
        unmask_irq1(port);
        return stream;
    }

    platform::VirtualClock clock_;
    platform::ScriptedFrontEnd keys_;
};

TEST(KeypadImage, DecodesEachTableEntryIntoAKeyRecord) {
    // Key 2's 130 bytes put key 4's content at 0x283: bit 6 of its entry's first byte is set.
    Bytes long_content(130, 0x1C);
    sim::Memory memory = programmed_memory(0x03, 0x0D,
                                           {{2, SCAN_CODE, long_content},
                                            {3, SPECIAL_CODE, {CAPS_LOCK_CODE}},
                                            {4, ASCII_CODE, {'o', 'k'}},
                                            {127, SCAN_CODE, {0xE0, 0x7C}}});
    ASSERT_EQ(memory[256 + 8], 0x72);
    Bytes expected = {0xFC, 0x03, 0x0D};
    for (int k = 0; k < 128; ++k) {
        Bytes record = {0xFA, static_cast<uint8_t>(k), 0xFB, 0x00};
        if (k == 2) {
            record = {0xFA, 2, 0xFB, 2};
            record.insert(record.end(), long_content.begin(), long_content.end());
        }
        if (k == 3) record = {0xFA, 3, 0xFB, 1, CAPS_LOCK_CODE};
        if (k == 4) record = {0xFA, 4, 0xFB, 3, 'o', 'k'};
        if (k == 127) record = {0xFA, 127, 0xFB, 2, 0xE0, 0x7C};
        expected.insert(expected.end(), record.begin(), record.end());
    }
    expected.push_back(0xFD);
    EXPECT_EQ(sim::keypad_image(memory), expected);

    Bytes fresh = sim::keypad_image(sim::new_keypad_memory());
    EXPECT_EQ(fresh.size(), 516u);
    EXPECT_EQ(fresh[515], 0xFD);
}

TEST(KeypadImage, AContentEndsAtItsZeroAt255BytesOrAtAByteNoImageCanCarry) {
    struct Case {
        const char* name;
        Bytes at_512;
        size_t length;
    } cases[] = {
        {"300 bytes without a 0", Bytes(300, 0x41), 255},
        {"a marker byte", {0x41, 0x42, 0xFB, 0x43}, 2},
        {"0xFE, which no content can hold either", {0x41, 0xFE, 0x42}, 1},
        {"its 0", {0x41, 0x00, 0x42}, 1},
    };
    for (const Case& c : cases) {
        sim::Memory memory = sim::new_keypad_memory();
        memory[256 + 4] = 0x22;  // key 2: kind 2 at 0x200
        std::copy(c.at_512.begin(), c.at_512.end(), memory.begin() + 512);
        Bytes image = sim::keypad_image(memory);
        Bytes head = {0xFA, 2, 0xFB, 2};
        auto record = std::search(image.begin(), image.end(), head.begin(), head.end());
        auto next = std::find(record + 4, image.end(), 0xFA);
        EXPECT_EQ(static_cast<size_t>(next - record - 4), c.length) << c.name;
    }
}

TEST(TransferEncode, MarkersAloneEveryOtherByteAsTwoHalvesPlusTwo) {
    EXPECT_EQ(sim::transfer_encode({0xFC, 0x03, 0x0D, 0xFA, 0x1C, 0xFB, 0xFE, 0x00, 0xFD}),
              (Bytes{0xFC, 0x02, 0x05, 0x02, 0x0F, 0xFA, 0x03, 0x0E, 0xFB, 0x11, 0x10, 0x02, 0x02,
                     0xFD}));
}

TEST_F(SimulatedKeypad, AnswersAReadOutRequestWithItsKeyMap) {
    sim::Memory memory = programmed_memory(0x03, 0x0F, {{2, SCAN_CODE, {0x1C, 0x32}}});
    SimKeypad keypad({}, memory);
    LINK_PORT port = link_port(platform::port_backend());
    Bytes stream = sim::transfer_encode(sim::keypad_image(memory));
    // A byte a millisecond: two polls each.
    EXPECT_EQ(read_out(port, 2 * static_cast<int>(stream.size()) + 10), stream);
}

TEST_F(SimulatedKeypad, ACutStreamStopsWithoutTakingAConsoleKeyUntilIrq1IsUnmasked) {
    SimKeypad keypad({sim::Fault::kCut, 7});
    LINK_PORT port = link_port(platform::port_backend());
    Bytes full = sim::transfer_encode(sim::keypad_image(sim::new_keypad_memory()));
    EXPECT_EQ(send_cmd(port, 0xEC), 0xFA);
    EXPECT_EQ(send_cmd(port, 0x80), 0xFA);
    mask_irq1(port);
    // With no console key scripted, taking one would throw.
    EXPECT_EQ(drain(port, 100), Bytes(full.begin(), full.begin() + 7));
    unmask_irq1(port);
    keys_.add_keys({"a"});
    mask_irq1(port);
    EXPECT_EQ(drain(port, 2), (Bytes{0x1E, 0x9E}));
    unmask_irq1(port);
}

TEST_F(SimulatedKeypad, HandsTheConsolesNextKeyToAProgramThatPollsWithIrq1Masked) {
    SimKeypad keypad;
    LINK_PORT port = link_port(platform::port_backend());
    keys_.add_key(platform::KeyEvent{});  // no set-1 codes: skipped
    keys_.add_keys({"A", "b"});
    EXPECT_EQ(drain(port, 3), Bytes{});  // unmasked: the system's keyboard handling takes keys
    mask_irq1(port);
    EXPECT_EQ(drain(port, 2), (Bytes{0x2A, 0x1E}));
    unmask_irq1(port);  // the rest of the key's codes goes to the system
    mask_irq1(port);
    EXPECT_EQ(drain(port, 1), Bytes{0x30});
    unmask_irq1(port);
}

TEST_F(SimulatedKeypad, AnUnansweredByteHoldsOffConsoleKeysUntilIrq1IsUnmasked) {
    for (sim::Fault fault : {sim::Fault{sim::Fault::kAbsent, 0}, {sim::Fault::kSilent, 1}}) {
        SimKeypad keypad(fault);
        LINK_PORT port = link_port(platform::port_backend());
        mask_irq1(port);
        write_port(port, platform::kPortData, 0xEB);
        EXPECT_EQ(drain(port, 100), Bytes{});  // would throw if it asked the console
        unmask_irq1(port);
        keys_.add_keys({"a"});
        mask_irq1(port);
        EXPECT_EQ(drain(port, 1), Bytes{0x1E});
        unmask_irq1(port);
    }
}

TEST_F(SimulatedKeypad, FaultsAtTheirByte) {
    struct Case {
        const char* name;
        sim::Fault fault;
        std::vector<int> answers;  // to EB 00 10 EA
        uint8_t status;            // after the last byte is sent and answered
    } cases[] = {
        {"none", {}, {0xFA, 0xFA, 0xFA, 0xFA}, 0x00},
        {"nak:2", {sim::Fault::kNak, 2}, {0xFA, 0xFE, 0xFA, 0xFA}, 0x00},
        {"silent:3", {sim::Fault::kSilent, 3}, {0xFA, 0xFA, -1, -1}, 0x00},
        {"absent", {sim::Fault::kAbsent, 0}, {-1, -1, -1, -1}, 0x00},
        {"stuck", {sim::Fault::kStuck, 0}, {-1, -1, -1, -1}, 0x02},
        {"drop:2", {sim::Fault::kDrop, 2}, {0xFA, 0xFA, 0xFA, 0xFA}, 0x00},
    };
    for (const Case& c : cases) {
        SimKeypad keypad(c.fault);
        LINK_PORT port = link_port(platform::port_backend());
        std::vector<int> answers;
        const uint8_t request[] = {0xEB, 0x00, 0x10, 0xEA};
        for (uint8_t byte : request) answers.push_back(send_cmd(port, byte));
        EXPECT_EQ(answers, c.answers) << c.name;
        EXPECT_EQ(read_port(port, platform::kPortStatus), c.status) << c.name;
    }
}

TEST_F(SimulatedKeypad, ADataRunFillsItsFieldOrRunsToTheZeroOfItsContent) {
    SimKeypad keypad;
    LINK_PORT port = link_port(platform::port_backend());
    const Bytes run = {
        0xEB, 0x41, 0x10, 0xEA, 0xED, 0xEB,        // entry of key 72 at 0x190: both bytes data
        0xEB, 0x00, 0x02, 0xEA, 0x7F, 0x0E,        // the option bytes at 2 and 3
        0xEB, 0x02, 0x00, 0xEA, 0xEB, 0xED, 0x00,  // a content at 0x200 holding EB ED
        0xEB, 0x03, 0x00, 0xEA, 0x61, 0x00,        // ... and one at 0x300
    };
    for (uint8_t byte : run) EXPECT_EQ(send_cmd(port, byte), 0xFA);
    sim::Memory expected = sim::new_keypad_memory();
    expected[0x190] = 0xED;
    expected[0x191] = 0xEB;
    expected[2] = 0x7F;
    expected[3] = 0x0E;
    expected[0x200] = 0xEB;
    expected[0x201] = 0xED;
    expected[0x300] = 0x61;
    EXPECT_EQ(keypad.memory(), expected);
    EXPECT_EQ(keypad.file_memory(), expected);  // in the file before the run is closed
    EXPECT_EQ(send_cmd(port, 0xED), 0xFA);
    EXPECT_EQ(send_cmd(port, 0x00), 0xFA);
    EXPECT_EQ(keypad.file_memory(), expected);
}

// The keypad answers the dropped byte as any other, so only what it holds shows the loss: a data
// byte dropped leaves the rest of its run one address early, and a dropped 0xEB leaves the run
// under way: the address it came with, 0xEA and what follows are stored as data after it.
TEST_F(SimulatedKeypad, ADroppedByteIsAnsweredButNeitherStoredNorActedOn) {
    const Bytes run = {0xEB, 0x02, 0x00, 0xEA, 0x61, 0x62, 0x63,
                       0x00, 0xEB, 0x03, 0x00, 0xEA, 0x71, 0x00};
    struct Case {
        long dropped;
        Bytes at_0x200, at_0x300;
    } cases[] = {
        {6, {0x61, 0x63, 0x00, 0x00}, {0x71, 0x00}},
        {9, {0x61, 0x62, 0x63, 0x00, 0x03, 0x00, 0xEA, 0x71, 0x00}, {0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SimKeypad keypad({sim::Fault::kDrop, c.dropped});
        LINK_PORT port = link_port(platform::port_backend());
        for (uint8_t byte : run) EXPECT_EQ(send_cmd(port, byte), 0xFA) << c.dropped;
        sim::Memory kept = keypad.file_memory();
        EXPECT_EQ(Bytes(kept.begin() + 0x200, kept.begin() + 0x200 + c.at_0x200.size()), c.at_0x200)
            << c.dropped;
        EXPECT_EQ(Bytes(kept.begin() + 0x300, kept.begin() + 0x300 + c.at_0x300.size()), c.at_0x300)
            << c.dropped;
    }
}

TEST_F(SimulatedKeypad, ADataRunGoesOnOverTheFieldsItReaches) {
    SimKeypad keypad;
    LINK_PORT port = link_port(platform::port_backend());
    const Bytes run = {
        0xEB, 0x41, 0x12, 0xEA, 0x10, 0x58, 0x10, 0xEB,  // entries of keys 73 and 74: EB is data
        0xEB, 0x41, 0x7E, 0xEA, 0x20, 0x00,  // the entry of key 127, and on at 0x200 ...
        0x61, 0xED, 0x00, 0x62, 0x00,        // ... over two contents, one holding ED
        0xED, 0x00,                          // the closing pair: a command after a content
    };
    for (uint8_t byte : run) EXPECT_EQ(send_cmd(port, byte), 0xFA);
    sim::Memory expected = sim::new_keypad_memory();
    const Bytes table = {0x10, 0x58, 0x10, 0xEB}, contents = {0x61, 0xED, 0x00, 0x62, 0x00};
    std::copy(table.begin(), table.end(), expected.begin() + 0x192);
    expected[0x1FE] = 0x20;
    std::copy(contents.begin(), contents.end(), expected.begin() + 0x200);
    EXPECT_EQ(keypad.file_memory(), expected);
}

class MemoryFile : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("keypad-memory-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(MemoryFile, AMissingFileBecomesANewKeypad) {
    std::string path = (folder_ / "keypad.mem").string();
    sim::Memory memory{};
    std::string error;
    ASSERT_TRUE(sim::load_memory_file(path, &memory, &error)) << error;
    EXPECT_EQ(memory, sim::new_keypad_memory());
    EXPECT_EQ(std::filesystem::file_size(path), 4096u);
}

TEST_F(MemoryFile, RefusesFilesOfAnotherSize) {
    for (size_t size : {0UL, 4095UL, 4097UL}) {
        std::string path = (folder_ / ("size-" + std::to_string(size))).string();
        std::ofstream(path, std::ios::binary) << std::string(size, '\0');
        sim::Memory memory{};
        std::string error;
        EXPECT_FALSE(sim::load_memory_file(path, &memory, &error)) << size;
        EXPECT_EQ(error, path + ": not a keypad memory file (it must hold exactly 4096 bytes)");
        error.clear();
        EXPECT_EQ(sim::MemoryFile::open(path, &error), nullptr) << size;
        EXPECT_EQ(error, path + ": not a keypad memory file (it must hold exactly 4096 bytes)");
    }
}

// The keypad writes into whatever file it is given: one that is not keypad memory (no signature
// 0xAA 0x55 at address 0, which every keypad, new or programmed, holds) is refused, untouched.
TEST_F(MemoryFile, AFileThatIsNotKeypadMemoryIsLeftAsItIs) {
    std::string text_file = (folder_ / "notes.txt").string();
    std::string notes(4096, 'x');
    std::ofstream(text_file, std::ios::binary) << notes;
    std::string fifo = (folder_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, error;
    } cases[] = {
        {text_file, text_file + ": not a keypad memory file (it does not begin with 0xAA 0x55)"},
        {fifo, fifo + ": not a regular file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(sim::MemoryFile::open(c.path, &error), nullptr) << c.path;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    sim::Memory memory{};
    EXPECT_FALSE(sim::load_memory_file(text_file, &memory, &error));
    EXPECT_EQ(error, cases[0].error);
    std::ifstream kept(text_file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), notes);
}

// A new memory file is made without a name that could be foreseen: a link planted where the
// program once put its temporary file leads nowhere, and the file is its owner's alone.
TEST_F(MemoryFile, ANewFileIsPrivateAndNoPlantedLinkIsWrittenThrough) {
    std::string path = (folder_ / "keypad.mem").string();
    std::string victim = (folder_ / "victim").string();
    std::ofstream(victim) << "victim";
    ASSERT_EQ(symlink(victim.c_str(), (path + ".new-" + std::to_string(getpid())).c_str()), 0);
    mode_t before = umask(022);
    std::string error;
    std::unique_ptr<sim::MemoryFile> memory = sim::MemoryFile::open(path, &error);
    umask(before);
    ASSERT_NE(memory, nullptr) << error;
    EXPECT_EQ(std::filesystem::file_size(victim), 6u);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(memory->bytes()[0], 0xAA);
}

TEST_F(MemoryFile, SavingReplacesTheFileAndLeavesNothingElseBehind) {
    std::string path = (folder_ / "keypad.mem").string();
    sim::Memory memory = sim::new_keypad_memory();
    std::string error;
    ASSERT_TRUE(sim::save_memory_file(path, memory, &error)) << error;
    memory[700] = 0x5A;
    ASSERT_TRUE(sim::save_memory_file(path, memory, &error)) << error;
    sim::Memory loaded{};
    ASSERT_TRUE(sim::load_memory_file(path, &loaded, &error)) << error;
    EXPECT_EQ(loaded, memory);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);

    std::string nowhere = (folder_ / "missing" / "keypad.mem").string();
    EXPECT_FALSE(sim::save_memory_file(nowhere, memory, &error));
    EXPECT_EQ(error, nowhere + ": No such file or directory");
}

// The bytes of every "> XX" line of a link trace.
Bytes sent_in_trace(const std::string& path) {
    std::ifstream trace(path);
    Bytes sent;
    std::string line;
    while (std::getline(trace, line))
        if (line.size() == 4 && line[0] == '>')
            sent.push_back(static_cast<uint8_t>(std::stoi(line.substr(2), nullptr, 16)));
    return sent;
}

// What a new keypad holds after taking the first `count` bytes of a sequence.
sim::Memory after_bytes(const Bytes& sequence, size_t count) {
    sim::Keypad keypad(sim::new_keypad_memory(), {});
    for (size_t i = 0; i < count && i < sequence.size(); ++i) keypad.receive(sequence[i]);
    return keypad.memory();
}

TEST_F(MemoryFile, AKilledProgramLeavesTheKeypadHoldingEveryByteItTook) {
    std::string map = (folder_ / "map.txt").string();
    std::ofstream(map) << "options beep=yes send-break-code=yes beep-nop-key=no "
                          "sysctrl-other=0x00 mcrctrl=0x0F\n"
                       << "A0 ascii \"" << std::string(200, 'a') << "\"\nB2 scan 1C E0 75\n"
                       << "K5 ascii \"" << std::string(200, 'k') << "\"\n";
    auto write_command = [&](const std::string& name) {
        cli::Options options;
        options.sim_memory = (folder_ / (name + ".mem")).string();
        options.trace = (folder_ / (name + ".log")).string();
        options.no_verify = true;
        options.no_backup = true;
        options.arguments = {"write", map};
        return options;
    };
    // The whole sequence, from a run on the virtual clock.
    platform::VirtualClock clock;
    platform::set_clock(&clock);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::run_command(write_command("whole")), 0);
    testing::internal::GetCapturedStderr();
    platform::set_clock(nullptr);
    Bytes whole = sent_in_trace((folder_ / "whole.log").string());
    ASSERT_GT(whole.size(), 500u);  // more than a second takes

    // The same run on the real clock, 5 ms a byte, killed after a second.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        freopen("/dev/null", "w", stderr);
        _exit(cli::run_command(write_command("killed")));
    }
    usleep(1000000);
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    Bytes sent = sent_in_trace((folder_ / "killed.log").string());
    ASSERT_GT(sent.size(), 8u);
    ASSERT_LT(sent.size(), whole.size());
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), whole.begin()));
    std::string path = (folder_ / "killed.mem").string();
    EXPECT_EQ(std::filesystem::file_size(path), 4096u);
    sim::Memory kept{};
    std::string error;
    ASSERT_TRUE(sim::load_memory_file(path, &kept, &error)) << error;
    // The byte in flight at the kill may have been stored before its trace line was written.
    EXPECT_TRUE(kept == after_bytes(whole, sent.size()) ||
                kept == after_bytes(whole, sent.size() + 1))
        << sent.size() << " bytes sent";
    EXPECT_NE(kept, sim::new_keypad_memory());
}

// A second name of the file may be a hard link someone planted to a file of their choosing.
TEST_F(MemoryFile, AFileWithASecondNameIsRefused) {
    std::string path = (folder_ / "keypad.mem").string();
    std::string error;
    ASSERT_NE(sim::MemoryFile::open(path, &error), nullptr) << error;
    ASSERT_EQ(link(path.c_str(), (folder_ / "other.mem").c_str()), 0);
    EXPECT_EQ(sim::MemoryFile::open(path, &error), nullptr);
    EXPECT_EQ(error,
              path + ": it has more than one name (a hard link), so another file may be behind it");
}

// The memory is the program's own: the file's owner cutting it short mid-run costs no crash, and
// the next close of a run puts the whole memory back.
TEST_F(MemoryFile, AFileCutShortUnderTheKeypadIsWholeAgainAtTheNextSync) {
    std::string path = (folder_ / "keypad.mem").string();
    std::string error;
    std::unique_ptr<sim::MemoryFile> memory = sim::MemoryFile::open(path, &error);
    ASSERT_NE(memory, nullptr) << error;
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    memory->bytes()[3000] = 0x5A;
    memory->keep(3000);
    EXPECT_EQ(memory->bytes()[0], 0xAA);
    ASSERT_TRUE(memory->sync());
    sim::Memory kept{};
    ASSERT_TRUE(sim::load_memory_file(path, &kept, &error)) << error;
    sim::Memory expected = sim::new_keypad_memory();
    expected[3000] = 0x5A;
    EXPECT_EQ(kept, expected);
}

TEST_F(MemoryFile, OneProgramAtATime) {
    std::string path = (folder_ / "keypad.mem").string();
    std::string error;
    std::unique_ptr<sim::MemoryFile> first = sim::MemoryFile::open(path, &error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(sim::MemoryFile::open(path, &error), nullptr);
    EXPECT_EQ(error, path + " is in use by another program");
    first.reset();
    EXPECT_NE(sim::MemoryFile::open(path, &error), nullptr) << error;
}

}  // namespace
