// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop.h"

#include <cstring>
#include <iterator>

namespace platform {
namespace {

// Written by the signal handler and read by ordinary code, hence this type.
volatile sig_atomic_t requested = 0;
std::string note;

void on_stop_signal(int sig) {
    request_stop(sig);
}

}  // namespace

void request_stop(int sig) {
    // SIGINT followed by SIGTERM leaves 2, so the exit status derived from it stays 130.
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
    // The abbreviation comes without its prefix ("TERM" for 15) and is null for a number the C
    // library does not know.
    const char* abbreviation = sigabbrev_np(sig);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(sig);
}

StopOnSignals::StopOnSignals() {
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    // Not restarted: a read of standard input that waits for a terminal ends with EINTR.
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, &before_[i]);
}

StopOnSignals::~StopOnSignals() {
    // `before_` shares its index with `kStopSignals`, so each signal gets back the action the
    // constructor saved for it.
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &before_[i], nullptr);
}

}  // namespace platform
