#include "app/backends.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ports.h"
#include "platform/serio_ports.h"
#include "platform/state_folder.h"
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
const sim::MemoryFile* memory_file = nullptr;  // the simulated keypad's, while it lives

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
    memory_file = memory.get();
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

// Why `fd`, just opened as the trace, cannot be one; nullptr when it can. A regular file is
// emptied only once it passed.
const char* trace_problem(int fd, bool standard_stream) {
    struct stat st;
    if (fstat(fd, &st) != 0) return strerror(errno);
    if (memory_file && memory_file->is(st.st_dev, st.st_ino))
        return "the simulated keypad's memory file, cannot be the trace";
    if (S_ISREG(st.st_mode))
        return standard_stream || ftruncate(fd, 0) == 0 ? nullptr : strerror(errno);
    if (standard_stream || isatty(fd)) return nullptr;
    return "not a regular file or terminal, cannot be the trace";
}

// The standard streams by their names in /dev: already open, so taken as they are.
int standard_stream_of(const std::string& path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    return -1;
}

// The trace file: never through a symbolic link (one planted at the name would make it write
// over the file it names), and never a FIFO, socket or device other than a terminal, which could
// hang the program or swallow the trace. Not passed on to other programs.
std::string open_trace(const std::string& path) {
    int stream = standard_stream_of(path);
    int fd = stream >= 0
                 ? fcntl(stream, F_DUPFD_CLOEXEC, 3)
                 : open(path.c_str(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ELOOP) return path + ": a symbolic link, not followed for the trace";
        if (errno == ENXIO) return path + ": not a regular file or terminal, cannot be the trace";
        return path + ": " + strerror(errno);
    }
    const char* problem = trace_problem(fd, stream >= 0);
    int flags = fcntl(fd, F_GETFL);
    if (!problem && stream < 0 && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        problem = strerror(errno);
    if (!problem && !(trace = fdopen(fd, "w"))) problem = strerror(errno);
    if (problem) {
        close(fd);
        return path + ": " + problem;
    }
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
    if (!error.empty()) memory_file = nullptr;
    if (error.empty() && !options.trace.empty()) {
        kind = OpenFailure::kTrace;
        error = open_trace(options.trace);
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
        error = trace_path + ": the trace could not be written (" + strerror(trace_errno) + ")";
    trace = nullptr;
    memory_file = nullptr;
    controller.reset();
    keypad.reset();
    serio.reset();
    return error;
}

}  // namespace app
