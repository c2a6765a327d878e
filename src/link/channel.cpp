// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/channel.h"

#include "platform/os/stop.h"
#include "platform/pc/kbd_controller.h"
#include "platform/ports/ports.h"
#include "platform/terminal/clock.h"

namespace {

// Bounded by count, not by time: the controller takes a byte within microseconds.
constexpr int32_t INPUT_BUFFER_POLLS = 100000;
// With 1 ms between polls, about 3 seconds for the keypad to answer.
constexpr int32_t ANSWER_POLLS = 3000;

bool input_buffer_empty() {
    for (int32_t polls = 0; polls < INPUT_BUFFER_POLLS; ++polls)
        if (!(inportb(platform::kPortStatus) & platform::kInputBufferFull)) return true;
    platform::trace_timeout();
    return false;
}

}  // namespace

void pulse_port_b() {
    uint8_t v = inportb(platform::kPortSystemControl);
    outportb(platform::kPortSystemControl, v | platform::kPortBPulse);
    outportb(platform::kPortSystemControl, v & static_cast<uint8_t>(~platform::kPortBPulse));
}

void mask_irq1() {
    outportb(platform::kPortIrqMask, inportb(platform::kPortIrqMask) | platform::kIrq1);
}

void unmask_irq1() {
    outportb(platform::kPortIrqMask,
             inportb(platform::kPortIrqMask) & static_cast<uint8_t>(~platform::kIrq1));
}

bool wait_keyboard_byte() {
    return platform::wait_for_byte(ANSWER_POLLS);
}

bool keyboard_byte_within(int ms) {
    return platform::wait_for_quiet(ms);
}

int send_cmd_in_run(uint8_t och) {
    if (!input_buffer_empty()) return -1;  // nothing written, IRQ1 left alone
    platform::delay(5);
    // What the keypad was taking before it powered up again is lost: nothing more goes to it.
    if (platform::take_restart()) return KBD_RESTART;
    mask_irq1();
    outportb(platform::kPortData, och);
    int answer = -1;
    if (input_buffer_empty() && wait_keyboard_byte()) {
        answer = inportb(platform::kPortData);
        pulse_port_b();
    }
    unmask_irq1();
    return platform::take_restart() ? KBD_RESTART : answer;
}

int send_cmd(uint8_t och) {
    // The program was asked to end: the run stops here, between two bytes. This byte is not sent
    // and counts as unanswered.
    if (platform::stop_signal()) return -1;
    return send_cmd_in_run(och);
}
