#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/backends.h"
#include "core/keymap.h"
#include "link/channel.h"
#include "platform/options.h"
#include "platform/ports.h"
#include "sim/keypad_image.h"
#include "sim/keypad_memory.h"
#include "support/program_test.h"
#include "support/sim_keypad.h"

namespace {

namespace fs = std::filesystem;

class Backends : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = fs::path(::testing::TempDir()) / ("backends-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        app::close_backends();
        fs::remove_all(folder_);
        ProgramTest::TearDown();
    }

    std::string in_folder(const std::string& name) const { return (folder_ / name).string(); }

    // The worked example: key 2 of kind 2 holding 1C 32.
    void program_worked_example() {
        set_key(0, 0, SCAN_CODE, {0x1C, 0x32});
        press({"Alt+W", "y", "Enter", "Alt+X"});
        run_program();
    }

    static std::vector<std::string> lines_of(const std::string& path) {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

    fs::path folder_;
};

TEST_F(Backends, TheTraceHoldsEveryByteOnTheLinkAndEveryWaitThatRanOut) {
    std::vector<std::string> acknowledged;
    char line[8];
    // What the keypad receives in the worked example, each byte answered.
    set_key(0, 0, SCAN_CODE, {0x1C, 0x32});
    {
        SimKeypad reference;
        press({"Alt+W", "y", "Enter", "Alt+X"});
        run_program();
        for (uint8_t byte : reference.sent()) {
            snprintf(line, sizeof line, "> %02X", byte);
            acknowledged.push_back(line);
            acknowledged.push_back("< FA");
        }
    }
    struct Case {
        const char* name;
        platform::SimFault fault;
        std::vector<std::string> lines;
    } cases[] = {
        {"answered", platform::SimFault::kNone, acknowledged},
        {"absent",
         platform::SimFault::kAbsent,
         {"> EB", "< timeout", "> ED", "< timeout", "> 00", "< timeout"}},
        // Busy before each byte: nothing is written.
        {"stuck", platform::SimFault::kStuck, {"< timeout", "< timeout", "< timeout"}},
    };
    for (const Case& c : cases) {
        SetUp();
        platform::Options options;
        options.sim_memory = in_folder("keypad.mem");
        options.sim_fault = c.fault;
        options.trace = in_folder("trace");
        ASSERT_EQ(app::open_backends(options), "") << c.name;
        program_worked_example();
        app::close_backends();
        EXPECT_EQ(lines_of(options.trace), c.lines) << c.name;
        TearDown();
    }
}

TEST_F(Backends, TheSimulatedKeypadKeepsItsKeyMapForTheNextRun) {
    platform::Options options;
    options.sim_memory = in_folder("keypad.mem");
    ASSERT_EQ(app::open_backends(options), "");
    program_worked_example();
    app::close_backends();

    ASSERT_EQ(app::open_backends(options), "");
    EXPECT_EQ(send_cmd(0xEC), 0xFA);
    EXPECT_EQ(send_cmd(0x80), 0xFA);
    mask_irq1();
    std::vector<uint8_t> stream;
    while (wait_keyboard_byte() && stream.size() < 2000) {
        stream.push_back(inportb(platform::kPortData));
        if (stream.back() == 0xFD) break;
    }
    unmask_irq1();
    sim::Memory programmed = programmed_memory(0x03, 0x0F, {{2, SCAN_CODE, {0x1C, 0x32}}});
    EXPECT_EQ(stream, sim::transfer_encode(sim::keypad_image(programmed)));
}

TEST_F(Backends, WhatCannotBeOpenedIsNamedWithTheReason) {
    std::ofstream(in_folder("short.mem")) << "too short";
    fs::create_directories(in_folder("a-folder"));
    // Another program holds this memory file, and this device.
    std::string error;
    std::unique_ptr<sim::MemoryFile> held = sim::MemoryFile::open(in_folder("held.mem"), &error);
    ASSERT_NE(held, nullptr) << error;
    int pty = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_TRUE(pty >= 0 && grantpt(pty) == 0 && unlockpt(pty) == 0);
    std::string held_device = ptsname(pty);
    int holder = open(held_device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    auto options = [](std::string device, std::string sim_memory, std::string trace) {
        platform::Options o;
        o.device = std::move(device);
        o.sim_memory = std::move(sim_memory);
        o.trace = std::move(trace);
        return o;
    };
    struct Case {
        const char* name;
        platform::Options options;
        std::string error;
    } cases[] = {
        {"device", options(in_folder("serio_raw0"), "", ""),
         in_folder("serio_raw0") + ": No such file or directory"},
        {"memory file folder", options("", in_folder("none/keypad.mem"), ""),
         in_folder("none/keypad.mem") + ": No such file or directory"},
        {"memory file size", options("", in_folder("short.mem"), ""),
         in_folder("short.mem") + ": not a keypad memory file (it must hold exactly 4096 bytes)"},
        {"memory file is a folder", options("", in_folder("a-folder"), ""),
         in_folder("a-folder") + ": Is a directory"},
        {"trace", options("", in_folder("keypad.mem"), in_folder("none/trace")),
         in_folder("none/trace") + ": No such file or directory"},
        {"memory file in use", options("", in_folder("held.mem"), ""),
         in_folder("held.mem") + " is in use by another program"},
        {"device in use", options(held_device, "", ""),
         held_device + " is in use by another program"},
        {"device that is a file", options(in_folder("short.mem"), "", ""),
         in_folder("short.mem") +
             ": not a character device (give the serio_raw device, /dev/serio_rawN)"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::open_backends(c.options), c.error) << c.name;
    close(holder);
    close(pty);
}

// Sets an environment variable, or removes it, for as long as it lives.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(Backends, TheDefaultMemoryFileGetsItsFolder) {
    std::string state_home = in_folder("state");
    ScopedEnv xdg("XDG_STATE_HOME", state_home.c_str());
    platform::Options options;
    options.sim_memory = platform::default_sim_memory_path();
    ASSERT_EQ(app::open_backends(options), "");
    EXPECT_EQ(fs::file_size(state_home + "/vrn718/keypad.mem"), 4096u);

    ScopedEnv no_xdg("XDG_STATE_HOME", nullptr);
    ScopedEnv no_home("HOME", nullptr);
    options.sim_memory = platform::default_sim_memory_path();
    EXPECT_NE(app::open_backends(options), "");
}

}  // namespace
