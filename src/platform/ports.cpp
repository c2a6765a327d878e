#include "platform/ports.h"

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

}  // namespace platform

uint8_t inportb(uint16_t port) {
    uint8_t value = platform::port_backend().in(port);
    if (port == platform::kPortData && platform::trace_file)
        fprintf(platform::trace_file, "< %02X\n", value);
    return value;
}

void outportb(uint16_t port, uint8_t value) {
    if (port == platform::kPortData && platform::trace_file)
        fprintf(platform::trace_file, "> %02X\n", value);
    platform::port_backend().out(port, value);
}
