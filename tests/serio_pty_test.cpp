#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/backends.h"
#include "cli/commands.h"
#include "core/keymap.h"
#include "editors/raw_capture.h"
#include "link/channel.h"
#include "link/readout.h"
#include "platform/clock.h"
#include "platform/frontend.h"
#include "platform/options.h"
#include "platform/ports.h"
#include "platform/serio_sysfs.h"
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
    int64_t now_us() override { return RealClock::now_us() * 10; }
    void sleep_us(int64_t us) override { RealClock::sleep_us(us / 10); }
};

class SerioOverPty : public ProgramTest {
  protected:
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
        return programmed_memory(0x03, 0x0F,
                                 {{2, SCAN_CODE, {0x1C, 0xE0, 0x7C}},
                                  {11, SPECIAL_CODE, {CAPS_LOCK_CODE}},
                                  {28, ASCII_CODE, {'h', 'i'}}});
    }

    void program_keypad(const char* outcome) {
        press({"Alt+W", "y"});
        then([outcome] { EXPECT_EQ(status_line(), outcome); });
        press({"Enter", "Alt+X"});
        run_program();
    }

    void open_device(const PtyKeypad& keypad) {
        platform::Options options;
        options.device = keypad.device();
        ASSERT_EQ(app::open_backends(options), "");
        platform::set_clock(&quick_clock_);
    }

    QuickClock quick_clock_;
};

sim::Memory memory_in(const std::string& path) {
    sim::Memory memory{};
    std::string error;
    EXPECT_TRUE(sim::load_memory_file(path, &memory, &error)) << error;
    return memory;
}

TEST_F(SerioOverPty, AKeypadOnTheFarSideReceivesTheSameBytesAsTheSimulatedOne) {
    struct Case {
        const char* name;
        sim::Fault fault;
        const char* outcome;
    } cases[] = {
        {"answered", {}, "Program OK!  | Press any key to continue"},
        {"nak:3", {sim::Fault::kNak, 3}, "Program error!  | Press any key to continue"},
        {"absent", {sim::Fault::kAbsent, 0}, "Program error!  | Press any key to continue"},
    };
    for (const Case& c : cases) {
        SetUp();
        set_keys();
        std::vector<uint8_t> simulated;
        sim::Memory simulated_memory;
        {
            SimKeypad keypad(c.fault);
            program_keypad(c.outcome);
            simulated = keypad.sent();
            simulated_memory = keypad.file_memory();
        }
        TearDown();

        SetUp();
        set_keys();
        PtyKeypad keypad(sim::new_keypad_memory(), {c.fault});
        open_device(keypad);
        program_keypad(c.outcome);
        app::close_backends();
        EXPECT_EQ(keypad.finish(), simulated) << c.name;
        EXPECT_EQ(memory_in(keypad.memory_file()), simulated_memory) << c.name;
        TearDown();
    }
}

TEST_F(SerioOverPty, ProgrammingLeavesTheKeyMapInTheKeypad) {
    set_keys();
    PtyKeypad keypad(sim::new_keypad_memory());
    open_device(keypad);
    program_keypad("Program OK!  | Press any key to continue");
    app::close_backends();
    keypad.finish();
    EXPECT_EQ(memory_in(keypad.memory_file()), memory_of_set_keys());
}

TEST_F(SerioOverPty, AReadOutStreamArrivesWhole) {
    std::vector<KeypadKey> keys;
    for (int k = 2; k < 40; ++k) keys.push_back({k, ASCII_CODE, std::vector<uint8_t>(40, 'a')});
    sim::Memory memory = programmed_memory(0x03, 0x0F, keys);
    PtyKeypad keypad(memory);
    open_device(keypad);
    ASSERT_EQ(send_cmd(0xEC), 0xFA);
    ASSERT_EQ(send_cmd(0x80), 0xFA);
    mask_irq1();
    std::vector<uint8_t> stream;
    while (wait_keyboard_byte() && stream.size() < 8000) {
        stream.push_back(inportb(platform::kPortData));
        if (stream.back() == 0xFD) break;
    }
    unmask_irq1();
    EXPECT_EQ(stream, sim::transfer_encode(sim::keypad_image(memory)));
}

}  // namespace

namespace {

using Bytes = std::vector<uint8_t>;

void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

TEST_F(SerioOverPty, KeysPressedOnTheKeypadBeforeAnExchangeAreNeverItsAnswer) {
    set_keys();
    PtyKeypad keypad(sim::new_keypad_memory());
    open_device(keypad);
    keypad.press({0x1C, 0xF0, 0x1C, 0xFA});  // A pressed and let go, and a stray acknowledge
    settle();
    program_keypad("Program OK!  | Press any key to continue");
    app::close_backends();
    keypad.finish();
    EXPECT_EQ(memory_in(keypad.memory_file()), memory_of_set_keys());
}

// A sysfs tree in which the pty stands for serio_raw0 on serio0, an i8042 port of type `type`.
class FakeSysfs {
  public:
    FakeSysfs(const std::string& device, const char* type)
        : root_(std::filesystem::path(::testing::TempDir()) /
                ("sysfs-" + std::to_string(getpid()))) {
        namespace fs = std::filesystem;
        fs::path port = root_ / "bus" / "serio" / "devices" / "serio0";
        fs::create_directories(port / "misc" / "serio_raw0");
        fs::create_directories(port / "id");
        struct stat st;
        stat(device.c_str(), &st);
        std::ofstream(port / "misc" / "serio_raw0" / "dev")
            << major(st.st_rdev) << ":" << minor(st.st_rdev) << "\n";
        std::ofstream(port / "id" / "type") << type << "\n";
        std::ofstream(port / "description") << "i8042 KBD port\n";
        platform::set_sysfs_root(root_.string());
    }
    ~FakeSysfs() {
        platform::set_sysfs_root("/sys");
        std::filesystem::remove_all(root_);
    }

  private:
    std::filesystem::path root_;
};

// Captures a key pressed on the keypad once the capture waits for it.
int capture(PtyKeypad& keypad, const Bytes& pressed) {
    std::thread presser([&] {
        settle();
        keypad.press(pressed);
    });
    int code = get_scan_code();
    presser.join();
    return code;
}

TEST_F(SerioOverPty, ACaptureTakesOneKeyAndLeavesNothingForTheNextExchange) {
    struct Case {
        const char* name;
        const char* port_type;  // nullptr: no serio port known for the device
        Bytes before;           // pressed before the capture began
        Bytes pressed;
        int code;
    } cases[] = {
        {"translated: Up, then its break", nullptr, {0x1E, 0x9E}, {0xE0, 0x48, 0xE0, 0xC8}, 0xE048},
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
        PtyKeypad keypad(sim::new_keypad_memory());
        std::optional<FakeSysfs> sysfs;
        if (c.port_type) sysfs.emplace(keypad.device(), c.port_type);
        open_device(keypad);
        keypad.press(c.before);
        settle();
        EXPECT_EQ(capture(keypad, c.pressed), c.code) << c.name;
        settle();  // the rest of the key's codes has come
        EXPECT_EQ(send_cmd(0xEB), 0xFA) << c.name;
        EXPECT_EQ(send_cmd(0x00), 0xFA) << c.name;
        app::close_backends();
    }
}

TEST_F(SerioOverPty, AReadOutIsNeverTranslated) {
    sim::Memory memory = programmed_memory(0x03, 0x0F, {{2, SCAN_CODE, {0x1C, 0xF0, 0x1C}}});
    PtyKeypad keypad(memory);
    FakeSysfs sysfs(keypad.device(), "01");
    open_device(keypad);
    create_screen_windows();
    uint8_t buff[READOUT_BUFF_SIZE];
    ASSERT_EQ(load_pos_data(buff), 0);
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

CommandRun write_over(const PtyKeypad& keypad) {
    std::string folder = ::testing::TempDir() + "serio-write-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/map.txt")
        << "options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0x00 mcrctrl=0x0F\n"
           "A0 scan 1C 32\nB2 ascii \"Item 01\\r\"\n";
    platform::Options options;
    options.device = keypad.device();
    options.trace = folder + "/link.log";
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
                               ": No such device; programming stopped after 40 of 798 bytes\n");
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
    EXPECT_EQ(run.message,
              "vrn718: programming failed: the keypad did not answer (42 of 798 bytes sent)\n");
    EXPECT_EQ(sent_in(run.trace), received);
    EXPECT_EQ(std::count(run.trace.begin(), run.trace.end(), "< timeout"), 3);
    sim::Keypad taken(sim::new_keypad_memory(), {});
    for (size_t i = 0; i < 39; ++i) taken.receive(received[i]);
    EXPECT_EQ(memory_in(keypad.memory_file()), taken.memory());
    EXPECT_NE(taken.memory(), sim::new_keypad_memory());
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
    create_screen_windows();
    StallingScreen screen(5);
    platform::set_frontend(&screen);
    uint8_t buff[READOUT_BUFF_SIZE];
    int status = load_pos_data(buff);
    platform::set_frontend(nullptr);
    EXPECT_GE(screen.presents(), 5);
    app::close_backends();
    keypad.finish();
    EXPECT_EQ(keypad.dropped(), 0);
    EXPECT_EQ(status, 0);
    Bytes image = sim::keypad_image(memory);
    EXPECT_EQ(Bytes(buff, buff + image.size()), image);
}

}  // namespace
