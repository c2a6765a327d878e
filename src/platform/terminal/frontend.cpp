// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/frontend.h"

#include "platform/terminal/scripted_frontend.h"

namespace platform {
namespace {

// Until a front end is chosen, nothing is shown and no key arrives.
ScriptedFrontEnd no_front_end;
FrontEnd* current = &no_front_end;

}  // namespace

FrontEnd& frontend() {
    return *current;
}
void set_frontend(FrontEnd* front_end) {
    current = front_end ? front_end : &no_front_end;
}

}  // namespace platform
