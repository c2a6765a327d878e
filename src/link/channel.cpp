#include "link/channel.h"

#include "platform/clock.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t INPUT_BUFFER_FULL = 0x02;
constexpr uint8_t IRQ1_MASK_BIT = 0x02;
constexpr uint8_t PORT_B_ACKNOWLEDGE = 0x80;

// Bounded by count, not by time: the controller takes a byte within microseconds.
constexpr int32_t INPUT_BUFFER_POLLS = 100000;
// With 1 ms between polls, about 3 seconds for the keypad to answer.
constexpr int32_t ANSWER_POLLS = 3000;

bool input_buffer_empty() {
    for (int32_t polls = 0; polls < INPUT_BUFFER_POLLS; ++polls)
        if (!(inportb(platform::kPortStatus) & INPUT_BUFFER_FULL)) return true;
    platform::trace_timeout();
    return false;
}

}  // namespace

void pulse_port_b() {
    uint8_t v = inportb(platform::kPortSystemControl);
    outportb(platform::kPortSystemControl, v | PORT_B_ACKNOWLEDGE);
    outportb(platform::kPortSystemControl, v & static_cast<uint8_t>(~PORT_B_ACKNOWLEDGE));
}

void mask_irq1() {
    outportb(platform::kPortIrqMask, inportb(platform::kPortIrqMask) | IRQ1_MASK_BIT);
}

void unmask_irq1() {
    outportb(platform::kPortIrqMask,
             inportb(platform::kPortIrqMask) & static_cast<uint8_t>(~IRQ1_MASK_BIT));
}

bool wait_keyboard_byte() {
    return platform::wait_for_byte(ANSWER_POLLS);
}

int send_cmd(uint8_t och) {
    if (!input_buffer_empty()) return -1;  // nothing written, IRQ1 left alone
    platform::delay(5);
    mask_irq1();
    outportb(platform::kPortData, och);
    int answer = -1;
    if (input_buffer_empty() && wait_keyboard_byte()) {
        answer = inportb(platform::kPortData);
        pulse_port_b();
    }
    unmask_irq1();
    return answer;
}
