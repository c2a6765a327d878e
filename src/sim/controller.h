// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated 8042 keyboard controller with the keypad behind it, the 8259's mask register
// (port 0x21) and system control port B (port 0x61), as the port back end of the program.
//
// The console's key presses reach the controller too: when the program reads the status port
// with IRQ1 masked, nothing waiting and the keypad busy with nothing, the next key pressed is
// handed over as its set-1 codes (the raw key capture). With IRQ1 unmasked the system's own
// keyboard handling takes keys, so a key pressed during programming stays for the console.
//
// The line keeps the pace of a real one: a PS/2 byte is 11 bits at 10 to 16.7 kHz, so the
// keypad's answer waits at the data port 1 ms after the byte it answers, and a read-out stream
// comes 1 ms a byte (the next once the last was taken), on the program's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/pc/kbd_controller.h"
#include "platform/ports/ports.h"
#include "sim/keypad.h"

namespace sim {

class Controller : public platform::PortBackend {
  public:
    // A stuck controller never takes a byte: status bit 1 stays 1.
    Controller(Keypad& keypad, bool input_buffer_stuck);

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

  private:
    // A read-out stream is armed by the acknowledge of its request; it starts when IRQ1 is
    // masked again for its reception and ends when IRQ1 is unmasked after it.
    enum class Stream { kNone, kArmed, kRunning };

    bool irq1_masked() const;
    bool answer_waiting() const;
    bool stream_byte_waiting() const;
    bool byte_waiting() const;
    bool keypad_busy() const;
    void send_to_keypad(uint8_t byte);
    void take_console_key();
    void set_irq_mask(uint8_t value);

    Keypad& keypad_;
    bool input_buffer_stuck_;
    std::optional<uint8_t> answer_;  // on its way until answer_due_us_
    int64_t answer_due_us_ = 0;
    bool unanswered_ = false;  // a byte went to the keypad and no answer came; ends at the unmask
    std::vector<uint8_t> stream_;
    size_t stream_next_ = 0;
    int64_t stream_due_us_ = 0;  // when the next stream byte is at the data port
    Stream stream_state_ = Stream::kNone;
    std::deque<uint8_t> console_codes_;
    uint8_t last_data_ = 0;
    uint8_t irq_mask_ = platform::kIrqMaskAtStart;
    uint8_t system_control_ = 0;
};

}  // namespace sim
