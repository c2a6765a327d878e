// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "link/channel.h"
#include "platform/ports/ports.h"
#include "platform/terminal/clock.h"

namespace {

// A controller that plays one exchange as told and counts what the program does with its ports.
class ScriptedController : public platform::PortBackend {
  public:
    // What the controller does in one exchange. Without an answer the status never shows a byte,
    // however long the program polls.
    struct Script {
        bool busy_before_write;  // status bit 1 stays 1 until something is written
        bool busy_after_write;   // ... or from the write on
        std::optional<uint8_t> answer;
        int clear_reads;  // status reads after the write that find no byte before the answer
    };

    explicit ScriptedController(Script script) : script_(script) {}

    // Status bit 1 (0x02) means busy and bit 0 (0x01) a byte to read; busy wins, and such reads do
    // not use up clear_reads. With clear_reads 3, the first three reads after the write give 0 and
    // the fourth gives 1. Reading the data port does not consume the answer.
    uint8_t in(uint16_t port) override {
        switch (port) {
            case platform::kPortStatus: {
                ++status_reads;
                bool busy = written_ ? script_.busy_after_write : script_.busy_before_write;
                if (busy) return 0x02;
                if (!written_ || !script_.answer) return 0;
                return reads_after_write_++ >= script_.clear_reads ? 0x01 : 0;
            }
            case platform::kPortData:
                return script_.answer.value_or(0);
            case platform::kPortIrqMask:
                return irq_mask;
            case platform::kPortSystemControl:
                return port_b;
            default:
                return 0xFF;
        }
    }

    // Each write is logged in order, whatever its port. The first one to the data port switches
    // the script from its before to its after state, while the mask and port 0x61 keep their value
    // for reading back.
    void out(uint16_t port, uint8_t value) override {
        writes.emplace_back(port, value);
        if (port == platform::kPortData) written_ = true;
        if (port == platform::kPortIrqMask) irq_mask = value;
        if (port == platform::kPortSystemControl) port_b = value;
    }

    int status_reads = 0;
    // Bit 1, the keyboard's IRQ, is clear here, so masking must turn B9 into BB.
    uint8_t irq_mask = 0xB9;
    uint8_t port_b = 0x85;  // bit 7 set before the call
    std::vector<std::pair<uint16_t, uint8_t>> writes;

  private:
    Script script_;
    bool written_ = false;
    int reads_after_write_ = 0;
};

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

TEST(SendCmd, EachWayOutReadsTheStatusPortItsNumberOfTimesAndUndoesTheMask) {
    // Mask IRQ 1, send the byte, put the mask back: what remains when no answer comes.
    const Writes masked_write_unmasked = {{0x21, 0xBB}, {0x60, 0xEB}, {0x21, 0xB9}};
    // An answer adds two writes to port 0x61, bit 7 set and then cleared. As port_b starts at
    // 0x85, the pulse must end at 0x05, not at the value found.
    const Writes exchange = {{0x21, 0xBB}, {0x60, 0xEB}, {0x61, 0x85}, {0x61, 0x05}, {0x21, 0xB9}};
    // Reads and time add up from parts. "resend" takes one read before the write, one after it and
    // three polls, 2 + 3 in all; the write costs 5 ms and the two pauses between the polls 2 ms
    // more. The "0xFF" case shows that this byte comes back as 255 and is not mistaken for the
    // failure value -1.
    struct Case {
        const char* name;
        ScriptedController::Script script;
        int result;
        int status_reads;
        int64_t elapsed_ms;
        Writes writes;
    } cases[] = {
        // Busy before sending: nothing written, the mask left alone, no pause.
        {"busy before", {true, true, std::nullopt, 0}, -1, 100000, 0, {}},
        {"busy after", {false, true, std::nullopt, 0}, -1, 1 + 100000, 5, masked_write_unmasked},
        // 3000 polls with a 1 ms pause between each two.
        {"no answer",
         {false, false, std::nullopt, 0},
         -1,
         2 + 3000,
         5 + 2999,
         masked_write_unmasked},
        {"acknowledge", {false, false, 0xFA, 0}, 0xFA, 3, 5, exchange},
        {"last poll", {false, false, 0xFA, 3000}, 0xFA, 2 + 3000, 5 + 2999, exchange},
        {"resend", {false, false, 0xFE, 3}, 0xFE, 2 + 3, 5 + 2, exchange},
        {"0xFF", {false, false, 0xFF, 0}, 255, 3, 5, exchange},
    };
    for (const Case& c : cases) {
        ScriptedController controller(c.script);
        // Time moves only on this clock, so waits of seconds cost nothing and the elapsed time can
        // be compared exactly.
        platform::VirtualClock clock;
        LINK_PORT port = link_port(controller);
        platform::set_clock(&clock);
        EXPECT_EQ(send_cmd(port, 0xEB), c.result) << c.name;
        EXPECT_EQ(controller.status_reads, c.status_reads) << c.name;
        EXPECT_EQ(clock.now_us(), c.elapsed_ms * 1000) << c.name;
        EXPECT_EQ(controller.writes, c.writes) << c.name;
        // The clock is a local of this round, so it is taken out before it is destroyed. The
        // checks above use EXPECT, which does not return early and skip this.
        platform::set_clock(nullptr);
    }
}

// Starts from a mask of 00 instead of B9: it must go to 02 and back to 00, which a fixed value
// written at either step would not give.
TEST(SendCmd, UnmaskingKeepsTheOtherMaskBitsAsTheyAreThen) {
    ScriptedController controller({false, false, 0xFA, 0});
    controller.irq_mask = 0x00;
    platform::VirtualClock clock;
    LINK_PORT port = link_port(controller);
    platform::set_clock(&clock);
    EXPECT_EQ(send_cmd(port, 0x00), 0xFA);
    EXPECT_EQ(controller.irq_mask, 0x00);
    EXPECT_EQ(controller.writes.front(), std::make_pair(uint16_t{0x21}, uint8_t{0x02}));
    platform::set_clock(nullptr);
}

}  // namespace
