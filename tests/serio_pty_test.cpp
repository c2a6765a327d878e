// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/backends.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "core/model/keymap.h"
#include "editors/raw_capture.h"
#include "link/channel.h"
#include "link/readout.h"
#include "platform/ports/ports.h"
#include "platform/ports/serio_sysfs.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/frontend.h"
#include "screen/windows.h"
#include "sim/keypad.h"
#include "sim/keypad_image.h"
#include "support/program_test.h"
#include "support/pty_keypad.h"
#include "support/sim_keypad.h"

namespace {

// Real time running ten times as fast: the keypad on the pty answers within microseconds, so the
// answer wait still has 300 ms.
class QuickClock : public platform::RealClock {
  public:
    // Both functions scale by the same factor, so sleeps and deadlines agree: sleep_us(10000)
    // takes 1 ms of real time, and now_us() moves on by about 10000.
    int64_t now_us() override { return RealClock::now_us() * 10; }
    void sleep_us(int64_t us) override { RealClock::sleep_us(us / 10); }
};

class SerioOverPty : public ProgramTest {
  protected:
    // The device is closed before the base class clears up. Tests that close the backends
    // themselves, to let the far side finish, get a second close here.
    void TearDown() override {
        app::close_backends();
        ProgramTest::TearDown();
    }

    static void set_keys() {
        set_key(0, 0, SCAN_CODE, {0x1C, 0xE0, 0x88});
        set_key(1, 1, SPECIAL_CODE, {CAPS_LOCK_CODE});
        set_key(2, 3, ASCII_CODE, {'h', 'i'});
    }
    // The keypad's memory once the keys of set_keys are programmed (Print Screen as E0 7C).
    static sim::Memory memory_of_set_keys() {
        // Must be kept in step with set_keys: position (0, 0) is the keypad's key 2, (1, 1) is key
        // 11 and (2, 3) is key 28. The 0x88 set there after E0 is the program's own code for Print
        // Screen, which reaches the keypad as 0x7C.
        return programmed_memory(0x03, 0x0F,
                                 {{2, SCAN_CODE, {0x1C, 0xE0, 0x7C}},
                                  {11, SPECIAL_CODE, {CAPS_LOCK_CODE}},
                                  {28, ASCII_CODE, {'h', 'i'}}});
    }

    // A failed run shows its reason after the first key, on a line or more: it goes into
    // `reason`, one text. The keys past its last line only beep at the key map.
    void program_keypad(const char* outcome, std::string* reason = nullptr) {
        press({"Alt+W", "y"});
        then([outcome] { EXPECT_EQ(status_line(), outcome); });
        press({"Enter"});
        for (int line = 0; reason && line < 5; ++line) {
            then([reason] {
                std::string text = status_line();
                if (text == IDLE_STATUS_TEXT) return;
                text = text.substr(0, text.rfind(" | Press any key to continue"));
                *reason += (reason->empty() ? "" : " ") + text;
            });
            press({"x"});
        }
        press({"Alt+X"});
        run_program();
    }

    void open_device(const PtyKeypad& keypad) {
        cli::Options options;
        options.device = keypad.device();
        // open_backends answers with an error text; an empty one means that the device is open.
        ASSERT_EQ(app::open_backends(options), "");
        platform::set_clock(&quick_clock_);
    }

    QuickClock quick_clock_;
};

// Callers call finish() on the keypad first, so that the file holds its final memory. A file that
// cannot be loaded fails the test with the loader's message.
sim::Memory memory_in(const std::string& path) {
    sim::Memory memory{};
    std::string error;
    EXPECT_TRUE(sim::load_memory_file(path, &memory, &error)) << error;
    return memory;
}

// A null `reason` stands for a run that succeeds: no reason line is expected, and program_keypad
// presses no key for one.
struct FarSideCase {
    const char* name;
    sim::Fault fault;
    const char* outcome;
    const char* reason;  // how the reason begins
};

// Names the case in test names and failure messages.
void PrintTo(const FarSideCase& c, std::ostream* os) {
    *os << c.name;
}

const FarSideCase kFarSideCases[] = {
    {"answered", {}, "Program OK!  | Press any key to continue", nullptr},
    {"nak:3",
     {sim::Fault::kNak, 3},
     "Program error! programming failed | Press any key to continue",
     "The keypad answered 0xFE (5 of "},
    {"absent",
     {sim::Fault::kAbsent, 0},
     "Program error! programming failed | Press any key to continue",
     "The keypad did not answer (3 of "},
};

// What the simulated keypad receives and keeps of set_keys, and the reason the screen gives: from
// a run of the program of its own.
struct SIMULATED_RUN {
    std::vector<uint8_t> sent;
    sim::Memory memory;
    std::string reason;
};

// A fixture used as a plain object, outside the test runner. It needs an empty TestBody because
// the base class leaves that pure virtual, and run() has to call SetUp and TearDown itself since
// no runner does.
class SimulatedReference : public SerioOverPty {
  public:
    void TestBody() override {}
    SIMULATED_RUN run(const FarSideCase& c) {
        SetUp();
        set_keys();
        SIMULATED_RUN simulated;
        {
            // The block ends the simulated keypad before TearDown runs; what it received and kept
            // is copied out while it still exists.
            SimKeypad keypad(c.fault);
            program_keypad(c.outcome, c.reason ? &simulated.reason : nullptr);
            simulated.sent = keypad.sent();
            simulated.memory = keypad.file_memory();
        }
        TearDown();
        return simulated;
    }
};

class SerioFarSide : public SerioOverPty, public ::testing::WithParamInterface<FarSideCase> {
  protected:
    // The reference run comes first and is torn down completely. Its TearDown closes the
    // process-wide backends, so running it after this fixture's own SetUp would undo part of that.
    void SetUp() override {
        simulated_ = SimulatedReference().run(GetParam());
        SerioOverPty::SetUp();
    }
    SIMULATED_RUN simulated_;
};

TEST_P(SerioFarSide, AKeypadOnTheFarSideReceivesTheSameBytesAsTheSimulatedOne) {
    const FarSideCase& c = GetParam();
    std::string reason;
    set_keys();
    PtyKeypad keypad(sim::new_keypad_memory(), {c.fault});
    open_device(keypad);
    program_keypad(c.outcome, c.reason ? &reason : nullptr);
    app::close_backends();
    EXPECT_EQ(keypad.finish(), simulated_.sent) << c.name;
    if (c.reason) {
        EXPECT_EQ(simulated_.reason.rfind(c.reason, 0), 0u) << simulated_.reason;
        std::string named = "The keypad on " + keypad.device();
        ASSERT_EQ(reason.rfind(named, 0), 0u) << reason;
        reason.replace(0, named.size(), "The keypad");
    }
    // ... and what else has the device open may follow.
    EXPECT_EQ(reason.rfind(simulated_.reason, 0), 0u) << c.name << ": " << reason;
    EXPECT_EQ(memory_in(keypad.memory_file()), simulated_.memory) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Each, SerioFarSide, ::testing::ValuesIn(kFarSideCases));

// The expected memory is spelled out by hand here, so an error shared by the pty run and the
// simulated run would still show.
TEST_F(SerioOverPty, ProgrammingLeavesTheKeyMapInTheKeypad) {
    set_keys();
    PtyKeypad keypad(sim::new_keypad_memory());
    open_device(keypad);
    program_keypad("Program OK!  | Press any key to continue");
    app::close_backends();
    keypad.finish();
    EXPECT_EQ(memory_in(keypad.memory_file()), memory_of_set_keys());
}

// The stream is the program's because the link said that it asked for a read-out: the same bytes
// after the same request, unannounced, are the system's keyboard handling's.
TEST_F(SerioOverPty, AReadOutStreamArrivesWholeWhereTheLinkAskedForIt) {
    std::vector<KeypadKey> keys;
    for (int k = 2; k < 40; ++k) keys.push_back({k, ASCII_CODE, std::vector<uint8_t>(40, 'a')});
    sim::Memory memory = programmed_memory(0x03, 0x0F, keys);
    for (bool announced : {true, false}) {
        PtyKeypad keypad(memory);
        open_device(keypad);
        LINK_PORT port = link_port(platform::port_backend());
        ASSERT_EQ(send_cmd(port, 0xEC), 0xFA);
        if (announced) receive_as(port, platform::Reception::kReadOut);
        ASSERT_EQ(send_cmd(port, 0x80), 0xFA);
        mask_irq1(port);
        std::vector<uint8_t> stream;
        while (wait_keyboard_byte(port) && stream.size() < 8000) {
            stream.push_back(read_port(port, platform::kPortData));
            if (stream.back() == 0xFD) break;
        }
        unmask_irq1(port);
        receive_as(port, platform::Reception::kKeyPresses);
        EXPECT_EQ(stream, announced ? sim::transfer_encode(sim::keypad_image(memory))
                                    : std::vector<uint8_t>{})
            << announced;
        app::close_backends();
    }
}

}  // namespace

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the keypad's process time to get its bytes through the pty. This is real time: on the
// tests' quick clock it counts as 300 ms.
void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

TEST_F(SerioOverPty, KeysPressedOnTheKeypadBeforeAnExchangeAreNeverItsAnswer) {
    set_keys();
    PtyKeypad keypad(sim::new_keypad_memory());
    open_device(keypad);
    keypad.press({0x1C, 0xF0, 0x1C, 0xFA});  // A pressed and let go, and a stray acknowledge
    // The codes must be waiting on the port before the first command goes out. Were they left in
    // the queue, the program would read 0x1C where it expects the acknowledge 0xFA.
    settle();
    program_keypad("Program OK!  | Press any key to continue");
    app::close_backends();
    keypad.finish();
    EXPECT_EQ(memory_in(keypad.memory_file()), memory_of_set_keys());
}

// A keypad that powers up again sends 0xAA unasked: between two bytes of a run the next byte is
// not sent. Through a translating controller Left Shift let go (0x2A then 0xAA, or 0xAA after
// 0xE0 in a fake shift) is a key, not a restart.
TEST_F(SerioOverPty, AKeypadThatPowersUpAgainGetsNoMoreBytes) {
    struct Case {
        const char* name;
        const char* port_type;
        Bytes pressed;
        bool restart;
    } cases[] = {
        {"0xAA", "01", {0xAA}, true},
        {"0xAA through a translating controller", "06", {0xAA}, true},
        {"Left Shift let go", "06", {0x2A, 0xAA}, false},
        {"a fake shift let go", "06", {0xE0, 0xAA}, false},
    };
    for (const Case& c : cases) {
        PtyKeypad keypad(sim::new_keypad_memory(), {.fault = {}, .port_type = c.port_type});
        open_device(keypad);
        LINK_PORT port = link_port(platform::port_backend());
        EXPECT_EQ(send_cmd(port, CMD_SET_ADDRESS), KBD_ACK) << c.name;
        keypad.press(c.pressed);
        settle();
        EXPECT_EQ(send_cmd(port, 0x00), c.restart ? KBD_RESTART : KBD_ACK) << c.name;
        app::close_backends();
        EXPECT_EQ(keypad.finish().size(), c.restart ? 1u : 2u) << c.name;
    }
}

// Captures a key pressed on the keypad once the capture waits for it.
int capture(PtyKeypad& keypad, const Bytes& pressed) {
    std::thread presser([&] {
        settle();
        keypad.press(pressed);
    });
    LINK_PORT port = link_port(platform::port_backend());
    int code = get_scan_code(port);
    presser.join();
    return code;
}

TEST_F(SerioOverPty, ACaptureTakesOneKeyAndLeavesNothingForTheNextExchange) {
    struct Case {
        const char* name;
        const char* port_type;
        Bytes before;  // pressed before the capture began
        Bytes pressed;
        int code;
    } cases[] = {
        {"translated: Up, then its break", "06", {0x1E, 0x9E}, {0xE0, 0x48, 0xE0, 0xC8}, 0xE048},
        {"translated: Pause", "06", {}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 0xE168},
        {"untranslated: A and its break in set 2", "01", {}, {0x1C, 0xF0, 0x1C}, 0x1E},
        {"untranslated: Shift's break, then F7",
         "01",
         {0x12},
         {0xF0, 0x12, 0x83, 0xF0, 0x83},
         0x41},
        {"untranslated: right Ctrl", "01", {}, {0xE0, 0x14, 0xE0, 0xF0, 0x14}, 0xE01D},
        {"untranslated: Pause", "01", {}, {0xE1, 0x14, 0x77, 0xE1, 0xF0, 0x14, 0xF0, 0x77}, 0xE168},
    };
    for (const Case& c : cases) {
        PtyKeypad keypad(sim::new_keypad_memory(), {.fault = {}, .port_type = c.port_type});
        open_device(keypad);
        LINK_PORT port = link_port(platform::port_backend());
        keypad.press(c.before);
        settle();
        EXPECT_EQ(capture(keypad, c.pressed), c.code) << c.name;
        settle();  // the rest of the key's codes has come
        EXPECT_EQ(send_cmd(port, 0xEB), 0xFA) << c.name;
        EXPECT_EQ(send_cmd(port, 0x00), 0xFA) << c.name;
        app::close_backends();
    }
}

TEST_F(SerioOverPty, AReadOutIsNeverTranslated) {
    sim::Memory memory = programmed_memory(0x03, 0x0F, {{2, SCAN_CODE, {0x1C, 0xF0, 0x1C}}});
    PtyKeypad keypad(memory);
    open_device(keypad);
    LINK_PORT port = link_port(platform::port_backend());
    create_screen_windows();
    uint8_t buff[READOUT_BUFF_SIZE];
    ASSERT_EQ(load_pos_data(port, buff, NO_READOUT_PROGRESS).end, READOUT_OK);
    Bytes image = sim::keypad_image(memory);
    EXPECT_EQ(Bytes(buff, buff + image.size()), image);
}

// On a port the controller translates, the keypad's read-out reaches the program translated;
// it is turned back byte for byte.
TEST_F(SerioOverPty, AReadOutThroughATranslatingControllerIsTurnedBack) {
    std::vector<KeypadKey> keys;
    keys.reserve(60);
    for (int k = 0; k < 60; ++k)
        keys.push_back({k,
                        static_cast<uint8_t>(k % 2 ? ASCII_CODE : SCAN_CODE),
                        {static_cast<uint8_t>(0x10 + k), 0x7F, 0xE0, 0x0D}});
    sim::Memory memory = programmed_memory(0x05, 0x0D, keys);
    PtyKeypad keypad(memory, {.fault = {}, .port_type = "06"});
    open_device(keypad);
    LINK_PORT port = link_port(platform::port_backend());
    create_screen_windows();
    uint8_t buff[READOUT_BUFF_SIZE];
    ASSERT_EQ(load_pos_data(port, buff, NO_READOUT_PROGRESS).end, READOUT_OK);
    Bytes image = sim::keypad_image(memory);
    EXPECT_EQ(Bytes(buff, buff + image.size()), image);
}

// `vrn718 --device PTY --trace FILE write MAP` in this process: its status, its message, and the
// trace.
struct CommandRun {
    int status;
    std::string message;
    std::vector<std::string> trace;
};

// The folder carries the process id, so that test processes running side by side do not share
// files. The trace is read after the command has returned and before the folder is removed.
CommandRun write_over(const PtyKeypad& keypad) {
    std::string folder = ::testing::TempDir() + "serio-write-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/map.txt")
        << "options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0x00 mcrctrl=0x0F\n"
           "A0 scan 1C 32\nB2 ascii \"Item 01\\r\"\n";
    cli::Options options;
    options.device = keypad.device();
    options.trace = folder + "/link.log";
    // A write with backup asks for a read-out first; without it, the bytes counted and traced
    // belong to the programming alone.
    options.no_backup = true;
    options.arguments = {"write", folder + "/map.txt"};
    testing::internal::CaptureStderr();
    CommandRun run;
    run.status = cli::run_command(options);
    run.message = testing::internal::GetCapturedStderr();
    std::ifstream trace(options.trace);
    for (std::string line; std::getline(trace, line);) run.trace.push_back(line);
    std::filesystem::remove_all(folder);
    return run;
}

// Picks the sent bytes out of the trace: a line such as "> 1C" gives 0x1C from its third character
// on, while received bytes and timeouts, marked '<', are passed over.
Bytes sent_in(const std::vector<std::string>& trace) {
    Bytes sent;
    for (const std::string& line : trace)
        if (line[0] == '>')
            sent.push_back(static_cast<uint8_t>(std::stoi(line.substr(2), nullptr, 16)));
    return sent;
}

TEST_F(SerioOverPty, APortThatGoesAwayStopsTheRunAtOnceAndIsNamed) {
    PtyKeypad keypad(sim::new_keypad_memory(), {.fault = {}, .hang_up_at = 40});
    platform::set_clock(&quick_clock_);
    auto started = std::chrono::steady_clock::now();
    CommandRun run = write_over(keypad);
    auto took = std::chrono::steady_clock::now() - started;
    Bytes received = keypad.finish();
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.message, "vrn718: " + keypad.device() +
                               ": No such device; programming stopped after 40 of 282 bytes\n");
    // The trace holds the bytes that went out and no more: no closing pair, no waits.
    EXPECT_EQ(sent_in(run.trace), received);
    EXPECT_EQ(received.size(), 40u);
    EXPECT_EQ(std::count(run.trace.begin(), run.trace.end(), "< timeout"), 0);
    EXPECT_LT(took, std::chrono::milliseconds(250)) << "waited for answers that cannot come";
}

TEST_F(SerioOverPty, ASilentKeypadKeepsWhatItTook) {
    PtyKeypad keypad(sim::new_keypad_memory(), {.fault = {sim::Fault::kSilent, 40}});
    platform::set_clock(&quick_clock_);
    CommandRun run = write_over(keypad);
    Bytes received = keypad.finish();
    EXPECT_NE(run.status, 0);
    // The keypad's own process holds the pty open too, as a second reader would.
    EXPECT_EQ(run.message, "vrn718: programming failed: the keypad on " + keypad.device() +
                               " did not answer (42 of 282 bytes sent); vrn718_tests (pid " +
                               std::to_string(keypad.server()) + ") also has " + keypad.device() +
                               " open and may have taken bytes meant for this program\n");
    EXPECT_EQ(sent_in(run.trace), received);
    EXPECT_EQ(std::count(run.trace.begin(), run.trace.end(), "< timeout"), 3);
    sim::Keypad taken(sim::new_keypad_memory(), {});
    for (size_t i = 0; i < 39; ++i) taken.receive(received[i]);
    EXPECT_EQ(memory_in(keypad.memory_file()), taken.memory());
    EXPECT_NE(taken.memory(), sim::new_keypad_memory());
}

// A till's map: 44 keys with a label each, past the first few hundred bytes of a read-out.
std::string till_map() {
    // 11 columns by 4 rows: rows 0 to 2 hold text, 33 keys, and row 3 holds scan codes, 11 keys.
    // The text ends in a backslash and an r, left for the map reader to turn into a carriage
    // return.
    std::string text =
        "options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0x00 "
        "mcrctrl=0x0F\n";
    for (char col = 'A'; col <= 'K'; ++col)
        for (char row = '0'; row <= '3'; ++row)
            text += std::string{col, row} +
                    (row == '3' ? " scan 1C 32 E0 75\n"
                                : " ascii \"Item " + std::string{col, row} + "\\r\"\n");
    return text;
}

// `vrn718 --device PTY [--no-backup] ARGS...` in this process, with the backups in `folder`/state:
// its status and its message.
std::pair<int, std::string> run_over(const PtyKeypad& keypad, const std::string& folder,
                                     std::vector<std::string> args, bool no_backup = false) {
    cli::Options options;
    options.device = keypad.device();
    options.no_backup = no_backup;
    options.arguments = std::move(args);
    // Set just around the command, so that backups land inside `folder`, where the caller can look
    // for them and remove them.
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    testing::internal::CaptureStderr();
    int status = cli::run_command(options);
    std::string message = testing::internal::GetCapturedStderr();
    unsetenv("XDG_STATE_HOME");
    return {status, message};
}

// A keypad whose read-out picks up a stray byte: no command takes it for the keypad's map, each
// fails as the link's fault (3), and none sends the keypad more than the read-out request.
TEST_F(SerioOverPty, ADamagedReadOutIsNoResultForAnyCommand) {
    namespace fs = std::filesystem;
    std::string folder = ::testing::TempDir() + "serio-damaged-" + std::to_string(getpid());
    fs::create_directories(folder);
    std::string map = folder + "/till.txt";
    std::ofstream(map) << till_map();
    std::ofstream(folder + "/kept.txt") << "what was here before\n";
    platform::set_clock(&quick_clock_);
    sim::Memory programmed;
    {
        // A good run first gives the keypad a real map, which makes the read-out long enough to
        // reach the damaged place. Its memory is the starting point of every case below.
        PtyKeypad keypad(sim::new_keypad_memory());
        ASSERT_EQ(run_over(keypad, folder, {"write", map}, true).first, 0);
        keypad.finish();
        programmed = memory_in(keypad.memory_file());
    }
    // The stray byte goes in after 1200 good ones and the message counts from 1, hence 1201.
    std::string damaged = "the read-out is damaged at byte 1201 (0x00 is not a transfer byte)";
    struct Case {
        std::vector<std::string> args;
        std::string consequence;
    } cases[] = {
        {{"read", folder + "/new.txt"}, "; nothing was written"},
        {{"read", folder + "/kept.txt"}, "; nothing was written"},
        {{"verify", map}, ""},
        {{"diff", "keypad", map}, ""},
        {{"apply", map}, "; the keypad was not programmed"},
        {{"write", map}, "; the keypad was not programmed"},
    };
    for (const Case& c : cases) {
        PtyKeypad keypad(programmed,
                         {.fault = {}, .readout_insert_at = 1200, .readout_insert = {0x00}});
        auto [status, message] = run_over(keypad, folder, c.args);
        EXPECT_EQ(status, 3) << c.args[0];
        // The keypad's own process holds the pty open too, as a second reader would.
        EXPECT_EQ(message, "vrn718: reading the keypad on " + keypad.device() +
                               " failed: " + damaged + "; vrn718_tests (pid " +
                               std::to_string(keypad.server()) + ") also has " + keypad.device() +
                               " open and may have taken bytes meant for this program" +
                               c.consequence + "\n");
        // The request, and once more should the pty have held bytes back until a read found a
        // full queue.
        Bytes received = keypad.finish();
        EXPECT_TRUE(received == (Bytes{0xEC, 0x80}) || received == (Bytes{0xEC, 0x80, 0xEC, 0x80}))
            << c.args[0] << ": " << received.size() << " bytes";
        EXPECT_EQ(memory_in(keypad.memory_file()), programmed) << c.args[0];
    }
    // The read must leave no new file and must not empty an existing one, so the target may be
    // opened for writing only after the read-out has been checked. The backup that write and apply
    // make is held to the same rule.
    EXPECT_FALSE(fs::exists(folder + "/new.txt"));
    std::ifstream kept(folder + "/kept.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "what was here before\n");
    EXPECT_FALSE(fs::exists(folder + "/state/vrn718/backups")) << "a backup of a damaged read-out";
    fs::remove_all(folder);
}

// Stalls once, as a terminal that takes a while to draw.
class StallingScreen : public platform::FrontEnd {
  public:
    explicit StallingScreen(int stall_at) : stall_at_(stall_at) {}
    platform::KeyEvent next_key() override {
        ADD_FAILURE() << "no key is read during a read-out";
        return {};
    }
    void present() override {
        // Counted from 1, so a value of 5 stalls the fifth drawing and no other.
        if (++presents_ == stall_at_) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    void ring_bell() override {}
    void speaker(int) override {}
    int presents() const { return presents_; }

  private:
    int stall_at_;
    int presents_ = 0;
};

TEST_F(SerioOverPty, AReadOutLosesNoByteWhileTheScreenStalls) {
    std::vector<KeypadKey> keys;
    for (int k = 2; k < 12; ++k) keys.push_back({k, ASCII_CODE, Bytes(40, 'a')});
    sim::Memory memory = programmed_memory(0x03, 0x0F, keys);
    PtyKeypad keypad(memory, {.fault = {}, .hang_up_at = 0, .paced = true});
    open_device(keypad);
    LINK_PORT port = link_port(platform::port_backend());
    create_screen_windows();
    StallingScreen screen(5);
    platform::set_frontend(&screen);
    uint8_t buff[READOUT_BUFF_SIZE];
    READOUT_END status = load_pos_data(port, buff, NO_READOUT_PROGRESS).end;
    platform::set_frontend(nullptr);
    EXPECT_GE(screen.presents(), 5);
    app::close_backends();
    keypad.finish();
    EXPECT_EQ(keypad.dropped(), 0);
    EXPECT_EQ(status, READOUT_OK);
    Bytes image = sim::keypad_image(memory);
    EXPECT_EQ(Bytes(buff, buff + image.size()), image);
}

}  // namespace
