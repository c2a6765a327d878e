// SPDX-License-Identifier: GPL-3.0-or-later
// The keypad reached for a KeyMapSnapshot through the port it is handed: programming it by the
// link's own sequence, whole or in the runs that differ, and reading it out as Alt+R does, each
// telling its progress.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/snapshot.h"
#include "link/channel.h"
#include "pipeline/progress.h"

namespace pipeline {

// Which phase a run on the link is and how long it is, for `progress` (none when null).
struct Tracking {
    const Progress* progress = nullptr;
    Phase phase = Phase::kVerify;
    long total = 0;
};

// False, with `reason` saying why, for a map the keypad cannot hold (keypad_fit: the memory
// count, the last address, the kinds); Alt+W refuses the same maps for the same reason.
bool keypad_can_hold(const KeyMapSnapshot& map, std::string* reason);
// Programs the keypad on `port` with the map, telling `progress` of each byte sent; refuses,
// sending nothing, a map that keypad_can_hold() refuses. A run that a stop signal ended fails,
// however far it got. When the keypad took every byte but refused the closing pair, it fails with
// `closing_refused` set, for a read-back to tell whether the map is there.
bool program_keypad(LINK_PORT& port, const KeyMapSnapshot& map, const Progress& progress,
                    std::string* error, bool* closing_refused = nullptr);
// Programs only what makes the keypad's memory, as a full write of `held` left it, into what a
// full write of `map` leaves: the runs of bytes that differ (none when nothing does). `planned`
// gets the bytes this run sends, `whole` those a full write would. Refuses as program_keypad().
bool program_differences(LINK_PORT& port, const KeyMapSnapshot& held, const KeyMapSnapshot& map,
                         const Progress& progress, long* planned, long* whole, std::string* error,
                         bool* closing_refused = nullptr);
// The bytes a read-out of a keypad that holds `map` takes, the answers to its request included.
long readout_length(const KeyMapSnapshot& map);
// Reads the keypad's key map out, once, telling `tracking` of each byte received; `image`, if
// given, gets the read-out's image.
bool read_keypad(LINK_PORT& port, KeyMapSnapshot* map, std::string* error,
                 const Tracking& tracking = {}, std::vector<uint8_t>* image = nullptr);
// Takes more read-outs until one agrees byte for byte with an earlier one (`first` included),
// three in all at most; `map` gets the one that agrees.
bool confirm_read(LINK_PORT& port, const std::vector<uint8_t>& first, KeyMapSnapshot* map,
                  std::string* error);

}  // namespace pipeline
