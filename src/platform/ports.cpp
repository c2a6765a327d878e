/*
 * Routes port reads and writes to one current back end and can log the keypad's bytes to a trace
 * file. inportb and outportb pass each access to the back end and log only the data port;
 * wait_for_byte waits through the same back end and logs a wait that ran out. Back end and trace
 * file are shared globals held as plain pointers, so both must stay alive until they are replaced.
 */
#include "platform/ports.h"

#include "platform/clock.h"

namespace platform {
namespace {

UnconnectedPorts unconnected;
PortBackend* current_backend = &unconnected;
FILE* trace_file = nullptr;

}  // namespace

uint8_t UnconnectedPorts::in(uint16_t port) {
    switch (port) {
        case kPortIrqMask:
            return irq_mask_;
        case kPortSystemControl:
            return system_control_;
        default:
            return 0;
    }
}

void UnconnectedPorts::out(uint16_t port, uint8_t value) {
    if (port == kPortIrqMask) irq_mask_ = value;
    if (port == kPortSystemControl) system_control_ = value;
}

// Status is read before each delay, so ms = 3 means three reads and two 1 ms delays.
bool PortBackend::wait_byte(int ms) {
    for (int polls = 1;; ++polls) {
        if (in(kPortStatus)&kOutputBufferFull) return true;
        if (polls == ms) return false;
        delay(1);
    }
}

PortBackend& port_backend() {
    return *current_backend;
}
void set_port_backend(PortBackend* backend) {
    current_backend = backend ? backend : &unconnected;
}

void set_port_trace(FILE* trace) {
    trace_file = trace;
}

void trace_timeout() {
    if (trace_file) fputs("< timeout\n", trace_file);
}

bool wait_for_byte(int ms) {
    if (current_backend->wait_byte(ms)) return true;
    // A failed link is not a timeout, so it leaves no such line.
    if (current_backend->failure().empty()) trace_timeout();
    return false;
}

std::string link_failure() {
    return current_backend->failure();
}

}  // namespace platform

uint8_t inportb(uint16_t port) {
    uint8_t value = platform::port_backend().in(port);
    if (port == platform::kPortData && platform::trace_file)
        fprintf(platform::trace_file, "< %02X\n", value);
    return value;
}

// Only a byte that went out is logged: once the link has failed, nothing more is sent.
void outportb(uint16_t port, uint8_t value) {
    platform::PortBackend& backend = platform::port_backend();
    backend.out(port, value);
    if (port == platform::kPortData && platform::trace_file && backend.failure().empty())
        fprintf(platform::trace_file, "> %02X\n", value);
}
