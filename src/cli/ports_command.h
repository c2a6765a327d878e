// SPDX-License-Identifier: GPL-3.0-or-later
// `vrn718 ports`: the machine's PS/2 ports as Linux shows them, to find the one the keypad is on
// and the serio_raw device to give --device.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/outcome.h"
#include "platform/ports/serio_sysfs.h"

struct LINK_PORT;

namespace cli {

// The table of ports and what to do next; `serio_raw_loaded` says whether the driver is there.
std::string format_ports(const std::vector<platform::SerioPort>& ports, bool serio_raw_loaded);
// Prints the ports on standard output.
void ports_command(const std::vector<std::string>& args, const Options& options, LINK_PORT&,
                   Outcome* outcome);

}  // namespace cli
