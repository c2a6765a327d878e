// SPDX-License-Identifier: GPL-3.0-or-later
// What Linux tells about its serio ports (PS/2 ports) under /sys/bus/serio/devices: each port's
// description, the driver bound to it, the serio_raw device it has while serio_raw holds it, and
// whether the keyboard controller translates what comes in to scan code set 1.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct SerioPort {
    std::string name;         // serio0
    std::string description;  // i8042 KBD port
    std::string driver;       // atkbd, serio_raw; empty when none is bound
    std::string raw_device;   // serio_raw0 while serio_raw holds the port; its number counts up
                              // with every bind
    dev_t raw_device_number = 0;
    bool translated = false;  // the controller hands over set 1 (port type 06, i8042 not direct)
};

// "/sys" unless a test put a tree of its own in its place.
const std::string& sysfs_root();
void set_sysfs_root(const std::string& root);

// Every serio port, in the order of their names (serio0, serio1, ..., serio10).
std::vector<SerioPort> serio_ports();
// The port whose serio_raw device has the device number `number`.
std::optional<SerioPort> serio_port_of_device(dev_t number);

}  // namespace platform
