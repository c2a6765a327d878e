// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/clock.h"

#include <ctime>

#include "platform/terminal/frontend.h"

namespace platform {
namespace {

// Measures time, pauses and speaker tones against one replaceable clock. delay() counts the pause,
// shows the screen and then sleeps, while sound() notes a tone's pitch and start so that nosound()
// can log its length. A clock given to set_clock() is kept as a bare pointer and must outlive its
// use.
RealClock real_clock;
Clock* current_clock = &real_clock;
uint64_t pauses = 0;
int tone_hz = 0;
int64_t tone_start_us = 0;

}  // namespace

int64_t RealClock::now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void RealClock::sleep_us(int64_t us) {
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += static_cast<time_t>(us / 1000000);
    until.tv_nsec += static_cast<long>((us % 1000000) * 1000);
    // Both parts are below a second, so one carry is enough.
    if (until.tv_nsec >= 1000000000) {
        ++until.tv_sec;
        until.tv_nsec -= 1000000000;
    }
    // The deadline is absolute, so a sleep cut short by a signal resumes towards the same end.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

Clock& clock() {
    return *current_clock;
}
void set_clock(Clock* c) {
    current_clock = c ? c : &real_clock;
}

void delay(int ms) {
    ++pauses;
    frontend().present();
    current_clock->sleep_us(static_cast<int64_t>(ms) * 1000);
}

uint64_t pause_count() {
    return pauses;
}

void sound(int hz) {
    tone_hz = hz;
    tone_start_us = current_clock->now_us();
    frontend().speaker(hz);
}

void nosound() {
    frontend().speaker(0);
    if (tone_hz == 0) return;
    // Adding 500 rounds to the nearest millisecond: 1499 us logs 1, 1500 us logs 2.
    int ms = static_cast<int>((current_clock->now_us() - tone_start_us + 500) / 1000);
    tone_log().push_back({tone_hz, ms});
    tone_hz = 0;
}

std::vector<Tone>& tone_log() {
    static std::vector<Tone> log;
    return log;
}

}  // namespace platform
