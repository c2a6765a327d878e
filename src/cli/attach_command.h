// SPDX-License-Identifier: GPL-3.0-or-later
// `vrn718 attach [PORT]` hands a PS/2 port (the i8042 keyboard port by default) to serio_raw and
// prints the device to give --device; `vrn718 release [PORT]` gives it back to the keyboard
// driver, atkbd. Both run as root and change nothing where the port is not there; attach refuses
// to take the only keyboard of someone logged in at the console, unless --force.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/outcome.h"
#include "platform/ports/serio_binding.h"
#include "platform/ports/serio_sysfs.h"

struct LINK_PORT;

namespace cli {

// Why handing `port` to serio_raw would leave a local login without a keyboard, or empty: the
// port holds a keyboard, no other input device is one, and someone is logged in at the console.
std::string keyboard_lost_by_attach(const platform::SerioPort& port, const std::string& port_path,
                                    const std::vector<platform::InputDevice>& inputs,
                                    const std::vector<std::string>& logins);

void attach_command(const std::vector<std::string>& args, const Options& options, LINK_PORT&,
                    Outcome* outcome);
void release_command(const std::vector<std::string>& args, const Options& options, LINK_PORT&,
                     Outcome* outcome);

}  // namespace cli
