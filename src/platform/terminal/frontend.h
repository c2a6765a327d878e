// SPDX-License-Identifier: GPL-3.0-or-later
// What shows the console and delivers its keys: the terminal in the program, a script in tests.
#pragma once

#include "platform/terminal/key_event.h"

namespace platform {

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Shows the console as it stands, then waits for the next key press.
    virtual KeyEvent next_key() = 0;
    // As next_key, but waits no longer than `ms`: false when no key was pressed by then. A front
    // end without a clock of its own waits for the key.
    virtual bool next_key_within(int /*ms*/, KeyEvent* key) {
        *key = next_key();
        return true;
    }
    // Shows the console as it stands (only what changed is sent).
    virtual void present() = 0;
    virtual void ring_bell() = 0;
    // Starts a speaker tone of hz, or stops it with 0.
    virtual void speaker(int hz) = 0;
};

FrontEnd& frontend();
void set_frontend(FrontEnd* front_end);

}  // namespace platform
