// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backends.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/os/file_replace.h"
#include "platform/os/printable_name.h"
#include "platform/os/safe_path.h"
#include "platform/os/state_folder.h"
#include "platform/os/unique_fd.h"
#include "platform/ports/ports.h"
#include "platform/ports/serio_ports.h"
#include "sim/controller.h"
#include "sim/keypad.h"
#include "sim/keypad_memory.h"

namespace app {
namespace {

std::unique_ptr<sim::Keypad> keypad;
std::unique_ptr<sim::Controller> controller;
std::unique_ptr<platform::SerioPorts> serio;
FILE* trace = nullptr;
std::string trace_path;

std::string open_simulated(const BackendOptions& options, OpenFailure* failure) {
    const std::string& path = options.sim_memory;
    *failure = OpenFailure::kFile;
    if (path.empty())
        return std::string("no place for the simulated keypad's memory: ") +
               platform::kNoStateFolderHint + ", or give --sim-memory FILE";
    std::string error;
    if (path == platform::default_sim_memory_path() &&
        !platform::make_private_folders(path.substr(0, path.rfind('/')), &error))
        return error;
    bool busy = false;
    std::unique_ptr<sim::MemoryFile> memory = sim::MemoryFile::open(path, &error, &busy);
    if (busy) *failure = OpenFailure::kKeypad;  // like a device that another program has open
    if (!memory) return error;
    keypad = std::make_unique<sim::Keypad>(std::move(memory), options.sim_fault);
    controller =
        std::make_unique<sim::Controller>(*keypad, options.sim_fault.kind == sim::Fault::kStuck);
    platform::set_port_backend(controller.get());
    return {};
}

std::string open_device(const BackendOptions& options) {
    std::string error;
    serio = platform::SerioPorts::open(options.device, &error);
    if (!serio) return error;
    platform::set_port_backend(serio.get());
    return {};
}

// The standard streams by their names in /dev: already open, so taken as they are.
int standard_stream_of(const std::string& path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    return -1;
}

// The trace: standard output or error, a terminal, or a new file made as every other output is
// (never an old file written through a link at its name); never a FIFO, socket or other device,
// which could hang the program or swallow the trace. Not passed on to other programs.
std::string open_trace(const std::string& path, const std::string& memory_path) {
    std::string shown = platform::printable_name(path);
    if (!memory_path.empty() && platform::same_file(path.c_str(), memory_path.c_str()))
        return shown + ": the simulated keypad's memory file, cannot be the trace";
    int stream = standard_stream_of(path);
    platform::UniqueFd fd(stream >= 0 ? fcntl(stream, F_DUPFD_CLOEXEC, 3)
                                      : open_log_file(path.c_str()));
    if (!fd && errno == platform::kErrorNotRegular)
        return shown + ": not a regular file or terminal, cannot be the trace";
    if (!fd) return platform::path_error(path, errno);
    if (!(trace = fdopen(fd.get(), "w"))) return shown + ": " + strerror(errno);
    fd.release();  // the stream's from now on
    trace_path = path;
    setvbuf(trace, nullptr, _IOLBF, 0);  // complete up to the last line whenever it ends
    platform::set_port_trace(trace);
    return {};
}

}  // namespace

std::string open_backends(const BackendOptions& options, OpenFailure* failure) {
    close_backends();
    // The link pauses 5 ms before each byte and 1 ms between polls; the default timer slack of
    // 50 us would make each run late by that much.
    prctl(PR_SET_TIMERSLACK, 1UL);
    OpenFailure kind = OpenFailure::kKeypad;
    std::string error =
        options.device.empty() ? open_simulated(options, &kind) : open_device(options);
    if (error.empty() && !options.trace.empty()) {
        kind = OpenFailure::kTrace;
        error = open_trace(options.trace, options.device.empty() ? options.sim_memory : "");
    }
    if (error.empty()) return {};
    if (failure) *failure = kind;
    close_backends();
    return error;
}

std::string close_backends() {
    platform::set_port_backend(nullptr);
    int trace_errno = platform::trace_error();
    platform::set_port_trace(nullptr);
    if (trace && fclose(trace) != 0 && !trace_errno) trace_errno = errno;
    std::string error;
    if (trace && trace_errno)
        error = platform::printable_name(trace_path) + ": the trace could not be written (" +
                strerror(trace_errno) + ")";
    trace = nullptr;
    controller.reset();
    keypad.reset();
    serio.reset();
    return error;
}

}  // namespace app
