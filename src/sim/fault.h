// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of the simulated keypad and controller, for tests and for trying the error paths.
#pragma once

namespace sim {

struct Fault {
    enum Kind {
        kNone,
        kAbsent,  // no keypad: nothing is ever answered
        kStuck,   // the controller's input buffer never empties
        kNak,     // the n-th byte received is answered with 0xFE
        kSilent,  // from the n-th byte received on, nothing is answered
        kCut,     // a read-out stream stops after n transfer bytes
        kDrop,    // the n-th byte received is answered with 0xFA but lost: neither stored nor
                  // acted on
    };
    Kind kind = kNone;
    long n = 0;
};

}  // namespace sim
