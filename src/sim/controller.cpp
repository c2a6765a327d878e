// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/controller.h"

#include "platform/pc/kbd_controller.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/frontend.h"

namespace sim {
namespace {

// Turns the program's port reads and writes into traffic with the keypad and the console. A byte
// written to the data port goes to the keypad at once, while its answer and any read-out are held
// back by due times on the shared clock. The status and data ports use the same waiting tests, so
// a byte announced by one can be taken from the other. Writes to the mask register drive the
// stream's state, and their edges count, not the level.
constexpr int64_t kLineByteUs = 1000;

int64_t now_us() {
    return platform::clock().now_us();
}

}  // namespace

Controller::Controller(Keypad& keypad, bool input_buffer_stuck)
    : keypad_(keypad), input_buffer_stuck_(input_buffer_stuck) {}

bool Controller::irq1_masked() const {
    return irq_mask_ & platform::kIrq1;
}

bool Controller::answer_waiting() const {
    return answer_ && now_us() >= answer_due_us_;
}

// The state stays kRunning after the last byte is taken, so a status poll past the end finds the
// keypad busy and does not stop for a console key.
bool Controller::stream_byte_waiting() const {
    return stream_state_ == Stream::kRunning && stream_next_ < stream_.size() &&
           now_us() >= stream_due_us_;
}

bool Controller::byte_waiting() const {
    return answer_waiting() || stream_byte_waiting() || !console_codes_.empty();
}

// Counts an answer not yet due, an armed stream and a silent keypad too; otherwise a program
// polling for any of them would block in take_console_key() instead of reaching its own timeout.
bool Controller::keypad_busy() const {
    return answer_ || unanswered_ || stream_state_ != Stream::kNone;
}

uint8_t Controller::in(uint16_t port) {
    switch (port) {
        case platform::kPortStatus: {
            // Comes before the status is worked out, so the captured key shows in this same read.
            if (!byte_waiting() && irq1_masked() && !keypad_busy()) take_console_key();
            uint8_t status = input_buffer_stuck_ ? platform::kInputBufferFull : 0;
            return byte_waiting() ? status | platform::kOutputBufferFull : status;
        }
        case platform::kPortData:
            // The order matters when several wait: answer, then stream, then console codes.
            if (answer_waiting()) {
                last_data_ = *answer_;
                answer_.reset();
            } else if (stream_byte_waiting()) {
                last_data_ = stream_[stream_next_++];
                // Timed from the taking, so a slow reader loses no byte: one taken at 5000 us puts
                // the next at 6000.
                stream_due_us_ = now_us() + kLineByteUs;
            } else if (!console_codes_.empty()) {
                last_data_ = console_codes_.front();
                console_codes_.pop_front();
            }
            return last_data_;  // with nothing waiting, the data port keeps its last byte
        case platform::kPortIrqMask:
            return irq_mask_;
        case platform::kPortSystemControl:
            return system_control_;
        default:
            return 0xFF;
    }
}

void Controller::out(uint16_t port, uint8_t value) {
    switch (port) {
        case platform::kPortData:
            if (!input_buffer_stuck_) send_to_keypad(value);
            break;
        case platform::kPortIrqMask:
            set_irq_mask(value);
            break;
        case platform::kPortSystemControl:
            system_control_ = value;
            break;
        default:
            break;
    }
}

void Controller::send_to_keypad(uint8_t byte) {
    answer_ = keypad_.receive(byte);
    answer_due_us_ = now_us() + kLineByteUs;
    unanswered_ = !answer_;
    std::vector<uint8_t> readout = keypad_.take_readout();
    // Most bytes ask for no read-out, and a stream already held must survive them.
    if (readout.empty()) return;
    stream_ = std::move(readout);
    stream_next_ = 0;
    stream_state_ = Stream::kArmed;
}

// Blocks in the front end until a key with set-1 codes is pressed, or no key will come (the
// program is asked to end).
void Controller::take_console_key() {
    for (;;) {
        platform::KeyEvent key = platform::frontend().next_key();
        // Leaves console_codes_ empty, so the status read returns with nothing waiting.
        if (key.stop) return;
        if (key.set1_length == 0) continue;
        console_codes_.assign(key.set1, key.set1 + key.set1_length);
        return;
    }
}

void Controller::set_irq_mask(uint8_t value) {
    bool was_masked = irq1_masked();
    irq_mask_ = value;
    // Only the change from unmasked to masked starts the stream; if IRQ1 is already masked when
    // the stream is armed, it must be unmasked and masked again. Unmasking leaves an armed stream
    // in place.
    if (!was_masked && irq1_masked() && stream_state_ == Stream::kArmed) {
        stream_state_ = Stream::kRunning;
        stream_due_us_ = now_us() + kLineByteUs;
    } else if (was_masked && !irq1_masked()) {
        // What is still waiting goes to the system's keyboard handling: the rest of a captured
        // key's codes, an abandoned stream.
        console_codes_.clear();
        unanswered_ = false;
        if (stream_state_ == Stream::kRunning) {
            stream_state_ = Stream::kNone;
            stream_.clear();
        }
    }
}

}  // namespace sim
