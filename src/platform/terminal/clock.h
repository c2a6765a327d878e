// SPDX-License-Identifier: GPL-3.0-or-later
// Time and sound over one monotonic clock: the real clock in the program, a virtual one in tests,
// where a delay advances the clock at once.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual int64_t now_us() = 0;
    virtual void sleep_us(int64_t us) = 0;
};

class RealClock : public Clock {
  public:
    int64_t now_us() override;
    void sleep_us(int64_t us) override;
};

class VirtualClock : public Clock {
  public:
    int64_t now_us() override { return now_; }
    void sleep_us(int64_t us) override { now_ += us; }

  private:
    int64_t now_ = 0;
};

Clock& clock();
void set_clock(Clock* clock);

// A pause of ms milliseconds; the screen is shown first, so progress texts appear as they change.
void delay(int ms);
// How many pauses there have been: a loop that polls without pausing shows as an unchanged count.
uint64_t pause_count();
// The PC speaker: a tone of hz until nosound().
void sound(int hz);
void nosound();

struct Tone {
    int hz;
    int ms;
    bool operator==(const Tone&) const = default;
};
// Every tone sounded, with its length, for tests.
std::vector<Tone>& tone_log();

}  // namespace platform
