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

// What a system call under way does when a stop signal comes: ends with EINTR (a read of standard
// input that waits for a terminal, on the command line), or goes on (the screen, whose writes to
// the terminal must not be cut short).
enum class SignalInterrupts { kSystemCalls, kNothing };

// The one guard of the stop signals, for the command line and the screen alike: while it lives,
// SIGINT, SIGTERM and SIGHUP request a stop instead of ending the program, and each one also
// makes wake_fd() readable, so that a wait for a key (poll) ends. The handlers before are put back
// when it ends. Installed before the terminal is taken, so that curses leaves these signals to
// it.
class StopOnSignals {
  public:
    explicit StopOnSignals(SignalInterrupts interrupts);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    struct sigaction before_[std::size(kStopSignals)];
};

// Readable once a stop was requested while a StopOnSignals lives; -1 while none lives.
int stop_wake_fd();

// The exit status of a program that the signal `sig` stopped: 128 + its number, as a shell shows
// a program that the signal ended.
constexpr int stopped_status(int sig) {
    return 128 + sig;
}

}  // namespace platform
