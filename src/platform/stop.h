// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping a run on the keypad link when the program is asked to end: SIGINT, SIGTERM or SIGHUP
// (a dropped SSH session) that comes while bytes go to the keypad must not cut the sequence off
// in the middle of a byte, nor leave the keypad without its closing pair, nor end the program
// before it has said what it left. The signal is noted instead; the link sends no byte after it
// but the closing pair of a programming run under way, a read-out under way is taken to its end
// so that the keypad is left quiet, and the program reports its result and then ends with the
// signal's status, 128 + its number.
#pragma once

#include <csignal>
#include <iterator>
#include <string>

namespace platform {

// The signals that ask the program to end, and that stop a run instead.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Notes that the program was asked to end by `sig`; the first signal counts. Safe in a signal
// handler.
void request_stop(int sig);
// The signal that asked the program to end, 0 while none did.
int stop_signal();

// What a stopped run left, for the program to say on standard error once it has given the
// terminal back; empty when there is nothing to say.
void note_stopped_run(const std::string& text);
const std::string& stopped_run_note();

// "SIGTERM" for 15.
std::string signal_name(int sig);

// While it lives, SIGINT, SIGTERM and SIGHUP request a stop instead of ending the program; the
// handlers before are put back when it ends.
class StopOnSignals {
  public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    struct sigaction before_[std::size(kStopSignals)];
};

// The exit status of a program that the signal `sig` stopped: 128 + its number, as a shell shows
// a program that the signal ended.
constexpr int stopped_status(int sig) {
    return 128 + sig;
}

}  // namespace platform
