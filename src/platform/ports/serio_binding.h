// SPDX-License-Identifier: GPL-3.0-or-later
// Handing a serio (PS/2) port from one driver to another: its drvctl file in sysfs, loading
// serio_raw, the device node serio_raw makes for it, and what tells whether the port's keyboard
// is the only one of someone at the console (the input devices and the local logins).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// "/dev" unless a test put a folder of its own in its place.
const std::string& dev_root();
void set_dev_root(const std::string& root);

// Writes `request` into the port's drvctl: a driver's name ("serio_raw", "atkbd") binds the port
// to that driver, the kernel's answer coming back from the write itself. False with the reason.
bool write_drvctl(const std::string& port, const std::string& request, std::string* error);

// serio_raw's driver is registered on the serio bus, after "modprobe serio_raw" when it was not:
// the system's /sbin/modprobe, run with no environment but the system's PATH, so that neither a
// modprobe first on the caller's PATH nor MODPROBE_OPTIONS decides what root loads.
bool load_serio_raw(std::string* error);
// The modprobe that load_serio_raw runs: /sbin/modprobe unless a test gave one of its own.
void set_modprobe(const std::string& program);

// The device node of the port's serio_raw device ("/dev/serio_raw0"), once both its sysfs entry
// and the node are there; waits up to `timeout_ms` on the program's clock. Empty when it never
// came.
std::string wait_for_raw_device(const std::string& port, int timeout_ms);

struct InputDevice {
    std::string name;  // "AT Translated Set 2 keyboard"
    std::string path;  // its folder in sysfs, links resolved: below its port's folder
    bool keyboard = false;
};

// Every input device (sysfs class/input/inputN). A keyboard has all of the first keys, Esc, the
// digits and Q to D, as udev's input_id decides it (ID_INPUT_KEYBOARD).
std::vector<InputDevice> input_devices();
// The sysfs folder of a serio port, links resolved.
std::string serio_port_path(const std::string& port);

// The login records local_logins reads: the system's (empty) unless a test gave a file of its own.
void set_utmp_file(const std::string& path);

// The users logged in on the machine's own console (a virtual terminal, the console, an X
// display) whose login process still runs, as "root on tty1".
std::vector<std::string> local_logins();

}  // namespace platform
