// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/os/stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace platform {
namespace {

// Written by the signal handler and read outside it, hence a type that is written in one piece and
// is read afresh each time.
volatile sig_atomic_t requested = 0;
std::string note;
int wake_pipe[2] = {-1, -1};

// Only async-signal-safe calls.
void on_stop_signal(int sig) {
    // The signal may arrive between a failed call and the look at its errno, which the write below
    // could change.
    int saved_errno = errno;
    request_stop(sig);
    if (wake_pipe[1] >= 0) {
        char byte = 1;
        // The result does not matter: the pipe does not block, and a full one is already readable.
        [[maybe_unused]] ssize_t written = write(wake_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

}  // namespace

void request_stop(int sig) {
    // SIGINT followed by SIGTERM stays SIGINT, and the end of a StopOnSignals does not clear it.
    if (!requested) requested = sig;
}

int stop_signal() {
    return requested;
}

void note_stopped_run(const std::string& text) {
    note = text;
}

const std::string& stopped_run_note() {
    return note;
}

std::string signal_name(int sig) {
    // sigabbrev_np gives "TERM" without the "SIG", and null for a number it does not know.
    const char* abbreviation = sigabbrev_np(sig);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(sig);
}

StopOnSignals::StopOnSignals(SignalInterrupts interrupts) {
    // Without the pipe a stop is still noted; only a wait for a key would not see it at once.
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = interrupts == SignalInterrupts::kNothing ? SA_RESTART : 0;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, &before_[i]);
}

StopOnSignals::~StopOnSignals() {
    // The old handlers return before the pipe closes, so that on_stop_signal cannot write to a
    // closed descriptor or to one reused for another file.
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &before_[i], nullptr);
    for (int& fd : wake_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int stop_wake_fd() {
    return wake_pipe[0];
}

}  // namespace platform
