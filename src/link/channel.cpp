// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/channel.h"

#include "platform/os/stop.h"
#include "platform/pc/kbd_controller.h"
#include "platform/terminal/clock.h"

namespace {

// Bounded by count, not by time: the controller takes a byte within microseconds.
constexpr int32_t INPUT_BUFFER_POLLS = 100000;

bool input_buffer_empty(LINK_PORT& port) {
    for (int32_t polls = 0; polls < INPUT_BUFFER_POLLS; ++polls)
        if (!(read_port(port, platform::kPortStatus) & platform::kInputBufferFull)) return true;
    platform::trace_timeout();
    return false;
}

void tell_watch(const LINK_PORT& port, LINK_DIRECTION direction) {
    if (port.watch.byte) port.watch.byte(port.watch.context, direction);
}

}  // namespace

LINK_PORT link_port(platform::PortBackend& backend) {
    return {.backend = &backend, .sent = 0, .received = 0, .watch = NO_WATCH};
}

uint8_t read_port(LINK_PORT& port, uint16_t address) {
    uint8_t value = inportb(*port.backend, address);
    if (address != platform::kPortData) return value;
    ++port.received;
    tell_watch(port, BYTE_RECEIVED);
    return value;
}

void write_port(LINK_PORT& port, uint16_t address, uint8_t value) {
    outportb(*port.backend, address, value);
    if (address != platform::kPortData || !port.backend->last_write_went_out()) return;  // not sent
    ++port.sent;
    tell_watch(port, BYTE_SENT);
}

void receive_as(LINK_PORT& port, platform::Reception reception) {
    port.backend->receive(reception);
}

void pulse_port_b(LINK_PORT& port) {
    uint8_t v = read_port(port, platform::kPortSystemControl);
    write_port(port, platform::kPortSystemControl, v | platform::kPortBPulse);
    write_port(port, platform::kPortSystemControl,
               v & static_cast<uint8_t>(~platform::kPortBPulse));
}

void mask_irq1(LINK_PORT& port) {
    write_port(port, platform::kPortIrqMask,
               read_port(port, platform::kPortIrqMask) | platform::kIrq1);
}

void unmask_irq1(LINK_PORT& port) {
    write_port(port, platform::kPortIrqMask,
               read_port(port, platform::kPortIrqMask) & static_cast<uint8_t>(~platform::kIrq1));
}

bool wait_keyboard_byte(LINK_PORT& port, int ms) {
    if (port.backend->wait_byte(ms)) return true;
    if (port.backend->failure().empty()) platform::trace_timeout();
    return false;
}

bool keyboard_byte_within(LINK_PORT& port, int ms) {
    return port.backend->wait_byte(ms);
}

int send_cmd_in_run(LINK_PORT& port, uint8_t och) {
    if (!input_buffer_empty(port)) return -1;  // nothing written, IRQ1 left alone
    platform::delay(5);
    // What the keypad was taking before it powered up again is lost: nothing more goes to it.
    if (port.backend->take_restart()) return KBD_RESTART;
    mask_irq1(port);
    write_port(port, platform::kPortData, och);
    int answer = -1;
    if (input_buffer_empty(port) && wait_keyboard_byte(port)) {
        answer = read_port(port, platform::kPortData);
        pulse_port_b(port);
    }
    unmask_irq1(port);
    return port.backend->take_restart() ? KBD_RESTART : answer;
}

int send_cmd(LINK_PORT& port, uint8_t och) {
    // The program was asked to end: the run stops here, between two bytes. This byte is not sent
    // and counts as unanswered.
    if (platform::stop_signal()) return -1;
    return send_cmd_in_run(port, och);
}
