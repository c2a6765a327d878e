// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ports/ports.h"
#include "platform/os/stop.h"

#include <cerrno>
#include <cstdarg>

#include "platform/terminal/clock.h"

namespace platform {
namespace {

UnconnectedPorts unconnected;
PortBackend* current_backend = &unconnected;
FILE* trace_file = nullptr;
int trace_errno = 0;

[[gnu::format(printf, 1, 2)]] void trace_line(const char* format, ...) {
    if (!trace_file) return;
    va_list args;
    va_start(args, format);
    // Only the first failed write is kept, and EIO stands in when errno is 0, so that a failure is
    // not stored as 0, which means none.
    if (vfprintf(trace_file, format, args) < 0 && !trace_errno) trace_errno = errno ? errno : EIO;
    va_end(args);
}

}  // namespace

// Status falls to the default and reads 0, so wait_byte on this back end ends by its limit or a
// stop request, not with a byte.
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

bool PortBackend::wait_byte(int ms) {
    for (int polls = 1;; ++polls) {
        if (in(kPortStatus)&kOutputBufferFull) return true;
        // polls counts up from 1 and so does not match kNoTimeLimit (-1): such a wait ends with a
        // byte or, checked once a round, a stop request.
        if (polls == ms || (ms == kNoTimeLimit && stop_signal())) return false;
        delay(1);
    }
}

PortBackend& port_backend() {
    return *current_backend;
}
void set_port_backend(PortBackend* backend) {
    // The pointer is not owned: the caller keeps the back end alive until another one, or nullptr,
    // replaces it.
    current_backend = backend ? backend : &unconnected;
}

void set_port_trace(FILE* trace) {
    trace_file = trace;
    trace_errno = 0;
}

int trace_error() {
    return trace_errno;
}

void trace_timeout() {
    trace_line("< timeout\n");
}

}  // namespace platform

uint8_t inportb(platform::PortBackend& backend, uint16_t port) {
    uint8_t value = backend.in(port);
    if (port == platform::kPortData) platform::trace_line("< %02X\n", value);
    return value;
}

// Only a byte that went out is logged: once the link has failed, nothing more is sent.
void outportb(platform::PortBackend& backend, uint16_t port, uint8_t value) {
    backend.out(port, value);
    // The back end is asked after out(), since its answer is about the latest write.
    if (port != platform::kPortData || !backend.last_write_went_out()) return;
    platform::trace_line("> %02X\n", value);
}
