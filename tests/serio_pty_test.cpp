#include <cstdint>
#include <string>
#include <vector>

#include "core/keymap.h"
#include "link/channel.h"
#include "platform/backends.h"
#include "platform/clock.h"
#include "platform/options.h"
#include "platform/ports.h"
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
        platform::close_backends();
        ProgramTest::TearDown();
    }

    static void set_keys() {
        set_key(0, 0, SCAN_CODE, {0x1C, 0xE0, 0x88});
        set_key(1, 1, SPECIAL_CODE, {CAPS_LOCK_CODE});
        set_key(2, 3, ASCII_CODE, {'h', 'i'});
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
        ASSERT_EQ(platform::open_backends(options), "");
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
        platform::close_backends();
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
    platform::close_backends();
    keypad.finish();
    EXPECT_EQ(memory_in(keypad.memory_file()),
              programmed_memory(0x03, 0x0F,
                                {{2, SCAN_CODE, {0x1C, 0xE0, 0x7C}},
                                 {11, SPECIAL_CODE, {CAPS_LOCK_CODE}},
                                 {28, ASCII_CODE, {'h', 'i'}}}));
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
