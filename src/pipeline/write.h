// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole key map to the keypad as every way in does it: refused before anything is sent
// when the keypad cannot hold it, a backup of what the keypad held, the programming, and a
// read-back compared with the map. Each step fills in the outcome.
#pragma once

#include <string>

#include "files/snapshot.h"
#include "pipeline/keypad_link.h"
#include "pipeline/outcome.h"
#include "pipeline/progress.h"

namespace pipeline {

// The name of the keypad's side in a difference report.
constexpr const char* kKeypadSide = "keypad";

// What is checked around the programming.
struct WriteChecks {
    bool no_verify = false;   // write or apply without reading the keypad back
    bool no_backup = false;   // write or apply without saving what the keypad held
    std::string backup_name;  // what a backup's name begins with instead of host and device
};

// A map the keypad cannot hold is refused before anything is sent, as the map's fault.
bool check_fits(const KeyMapSnapshot& map, Outcome* outcome);
// A read-out that was cut or refused fails, `consequence` added to its reason; its part never
// stands for the keypad.
bool read(LINK_PORT& port, KeyMapSnapshot* map, Outcome* outcome, const std::string& consequence,
          const Tracking& tracking = {});
// Saves what the keypad on `port` held as a new backup, whose path goes to outcome->backup; a
// backup that cannot be written fails the outcome, before anything is sent.
bool back_up(const LINK_PORT& port, const KeyMapSnapshot& keypad, const WriteChecks& checks,
             Outcome* outcome);

// Programs the keypad on `port` with the whole map (`path` names it in messages), reads it back and
// compares, unless checks.no_verify; a read-back that differs gives the differences instead of
// what they were before. `why` comes first in the message when the whole map is a second try.
void program_and_verify(LINK_PORT& port, const KeyMapSnapshot& map, const std::string& path,
                        const WriteChecks& checks, const Progress& progress, Outcome* outcome,
                        const std::string& why = "");
// Programs only the bytes in which the keypad's memory differs from what the map needs, judged
// from what a full write of `held` (its read-out) left, and reads it back; the whole map follows
// when the read-back differs.
void program_differences_and_verify(LINK_PORT& port, const KeyMapSnapshot& held,
                                    const KeyMapSnapshot& map, const std::string& path,
                                    const WriteChecks& checks, const Progress& progress,
                                    Outcome* outcome);

// The whole write as `write` and Alt+W make it, on a map their check let through (check_fits(),
// keypad_fit() on the screen): unless checks.no_backup, what the keypad holds is
// read out and backed up (a read-out or a backup that fails stops it before anything is sent),
// then program_and_verify().
void write_map(LINK_PORT& port, const KeyMapSnapshot& map, const std::string& path,
               const WriteChecks& checks, const Progress& progress, Outcome* outcome);

}  // namespace pipeline
