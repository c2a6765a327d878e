// SPDX-License-Identifier: GPL-3.0-or-later
// The keypad reached for a KeyMapSnapshot: programming it by the link's own sequence, whole or in
// the runs that differ, and reading it out as Alt+R does, each telling its progress.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/snapshot.h"
#include "pipeline/progress.h"
#include "platform/ports/ports.h"

namespace pipeline {

// Counts the bytes written to the keypad on their way to the back end it wraps.
class CountingPorts : public platform::PortBackend {
  public:
    explicit CountingPorts(platform::PortBackend& inner) : inner_(inner) {}
    uint8_t in(uint16_t port) override { return inner_.in(port); }
    void out(uint16_t port, uint8_t value) override;
    bool wait_byte(int ms) override { return inner_.wait_byte(ms); }
    std::string failure() const override { return inner_.failure(); }
    bool take_lost_bytes() override { return inner_.take_lost_bytes(); }
    bool take_restart() override { return inner_.take_restart(); }
    bool last_write_went_out() const override { return inner_.last_write_went_out(); }
    std::string device() const override { return inner_.device(); }
    std::string other_readers() const override { return inner_.other_readers(); }
    long sent() const { return sent_; }

  protected:
    // After each byte written to the keypad.
    virtual void on_sent() {}

  private:
    platform::PortBackend& inner_;
    long sent_ = 0;
};

// Which phase a run on the link is and how long it is, for `progress` (none when null).
struct Tracking {
    const Progress* progress = nullptr;
    Phase phase = Phase::kVerify;
    long total = 0;
};

// False, with `reason` saying why, for a map the keypad cannot hold (keypad_fit: the memory
// count, the last address, the kinds); Alt+W refuses the same maps for the same reason.
bool keypad_can_hold(const KeyMapSnapshot& map, std::string* reason);
// Programs the keypad with the map, telling `progress` of each byte sent; refuses, sending
// nothing, a map that keypad_can_hold() refuses. A run that a stop signal ended
// fails, however far it got. When the keypad took every byte but refused the closing pair, it
// fails with `closing_refused` set, for a read-back to tell whether the map is there.
bool program_keypad(const KeyMapSnapshot& map, const Progress& progress, std::string* error,
                    bool* closing_refused = nullptr);
// Programs only what makes the keypad's memory, as a full write of `held` left it, into what a
// full write of `map` leaves: the runs of bytes that differ (none when nothing does). `planned`
// gets the bytes this run sends, `whole` those a full write would. Refuses as program_keypad().
bool program_differences(const KeyMapSnapshot& held, const KeyMapSnapshot& map,
                         const Progress& progress, long* planned, long* whole, std::string* error,
                         bool* closing_refused = nullptr);
// The bytes a read-out of a keypad that holds `map` takes, the answers to its request included.
long readout_length(const KeyMapSnapshot& map);
// Reads the keypad's key map out, once, telling `tracking` of each byte received; `image`, if
// given, gets the read-out's image.
bool read_keypad(KeyMapSnapshot* map, std::string* error, const Tracking& tracking = {},
                 std::vector<uint8_t>* image = nullptr);
// Takes more read-outs until one agrees byte for byte with an earlier one (`first` included),
// three in all at most; `map` gets the one that agrees.
bool confirm_read(const std::vector<uint8_t>& first, KeyMapSnapshot* map, std::string* error);

}  // namespace pipeline
