#include "app/backends.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/ports.h"
#include "platform/serio_ports.h"
#include "sim/controller.h"
#include "sim/keypad.h"
#include "sim/keypad_memory.h"

namespace app {
namespace {

std::unique_ptr<sim::Keypad> keypad;
std::unique_ptr<sim::Controller> controller;
std::unique_ptr<platform::SerioPorts> serio;
FILE* trace = nullptr;

sim::Fault fault_of(const platform::Options& options) {
    long n = options.sim_fault_count;
    switch (options.sim_fault) {
        case platform::SimFault::kNone:
            return {};
        case platform::SimFault::kAbsent:
            return {sim::Fault::kAbsent, 0};
        case platform::SimFault::kStuck:
            return {sim::Fault::kStuck, 0};
        case platform::SimFault::kNak:
            return {sim::Fault::kNak, n};
        case platform::SimFault::kSilent:
            return {sim::Fault::kSilent, n};
        case platform::SimFault::kCut:
            return {sim::Fault::kCut, n};
    }
    return {};
}

std::string open_simulated(const platform::Options& options) {
    const std::string& path = options.sim_memory;
    if (path.empty())
        return "no place for the simulated keypad's memory: neither XDG_STATE_HOME nor HOME is "
               "set; give --sim-memory FILE";
    if (path == platform::default_sim_memory_path()) {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::filesystem::create_directories(folder, ec);
        if (ec) return folder.string() + ": " + ec.message();
    }
    std::string error;
    std::unique_ptr<sim::MemoryFile> memory = sim::MemoryFile::open(path, &error);
    if (!memory) return error;
    sim::Fault fault = fault_of(options);
    keypad = std::make_unique<sim::Keypad>(std::move(memory), fault);
    controller = std::make_unique<sim::Controller>(*keypad, fault.kind == sim::Fault::kStuck);
    platform::set_port_backend(controller.get());
    return {};
}

std::string open_device(const platform::Options& options) {
    std::string error;
    serio = platform::SerioPorts::open(options.device, &error);
    if (!serio) return error;
    platform::set_port_backend(serio.get());
    return {};
}

}  // namespace

std::string open_backends(const platform::Options& options, OpenFailure* failure) {
    close_backends();
    if (failure) *failure = OpenFailure::kKeypad;
    // The link pauses 5 ms before each byte and 1 ms between polls; the default timer slack of
    // 50 us would make each run late by that much.
    prctl(PR_SET_TIMERSLACK, 1UL);
    std::string error = options.device.empty() ? open_simulated(options) : open_device(options);
    if (!error.empty()) return error;
    if (!options.trace.empty()) {
        trace = fopen(options.trace.c_str(), "w");
        if (!trace) {
            error = options.trace + ": " + strerror(errno);
            if (failure) *failure = OpenFailure::kTrace;
            close_backends();
            return error;
        }
        setvbuf(trace, nullptr, _IOLBF, 0);  // complete up to the last line whenever it ends
        platform::set_port_trace(trace);
    }
    return {};
}

void close_backends() {
    platform::set_port_backend(nullptr);
    platform::set_port_trace(nullptr);
    if (trace) fclose(trace);
    trace = nullptr;
    controller.reset();
    keypad.reset();
    serio.reset();
}

}  // namespace app
