// SPDX-License-Identifier: GPL-3.0-or-later
// How far a run on the keypad got, for whoever draws it: the commands' bar on standard error, the
// screen's status line. The pipeline measures; the callback draws.
#pragma once

namespace pipeline {

enum class Phase {
    kBackup,  // reading the keypad out for its backup
    kWrite,   // programming
    kVerify,  // reading the keypad back
};

struct ProgressStep {
    Phase phase;
    long done;           // bytes sent (programming) or received (a read-out) in this phase so far
    long total;          // all of them; for a read-out, as many as the map written reads out in
    unsigned key_codes;  // the content bytes the keypad took so far, while programming
    int percent;         // of the phase; a read-out, whose length shows only at its end, stays
                         // below 100 until then, and is told once more when it has ended
    long seconds_left;   // of the phase, at its pace so far
};

struct Progress {
    void (*report)(void* context, const ProgressStep& step) = nullptr;
    void* context = nullptr;
};

}  // namespace pipeline
