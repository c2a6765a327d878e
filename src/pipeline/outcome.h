// SPDX-License-Identifier: GPL-3.0-or-later
// What a run on the keypad did: its status, its message and what it leaves for the report (the
// backup written, the differences found). The commands without the screen report it; the screen
// tells it on its status line.
#pragma once

#include <iterator>
#include <string>

namespace pipeline {

// The exit status of every command, the full-screen program's included.
enum class Status : int {
    kOk = 0,      // success; for diff and verify: equal
    kDiffer = 1,  // the maps differ
    kUsage = 2,   // bad usage
    kKeypad = 3,  // the keypad or link failed: no answer, refused byte, device error, cut read-out
    kFile = 4,    // a file could not be read, parsed or written
};
// Every status, in order: the usage text, the README and the manual page list these (and the
// 128 + N of a stop, platform::stopped_status).
constexpr Status kStatuses[] = {Status::kOk, Status::kDiffer, Status::kUsage, Status::kKeypad,
                                Status::kFile};
static_assert([] {
    for (int i = 0; i < static_cast<int>(std::size(kStatuses)); ++i)
        if (static_cast<int>(kStatuses[i]) != i) return false;
    return true;
}());

struct Outcome {
    Status status = Status::kOk;
    bool failed = false;          // the command could not do what it was asked
    bool changed = false;         // the keypad was programmed (with --check: would be)
    bool verified = false;        // the keypad was read and holds the map
    const char* write = nullptr;  // "partial" or "full": how the keypad was programmed last
    std::string msg;
    bool msg_for_json_only = false;         // diff says nothing on standard error unless it fails
    std::string backup;                     // the backup file written, empty for none
    std::string differences;                // a difference report, for standard output
    bool differences_in_json_only = false;  // apply without --diff keeps them for the JSON
    bool has_diff = false;                  // with --diff: the two maps in the text form
    std::string before, after;
    std::string json_fields;  // more members of the JSON object: `, "backups": [...]`
};

void fail(Outcome* outcome, Status status, const std::string& msg);

}  // namespace pipeline
