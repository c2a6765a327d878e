// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/attach_command.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/os/printable_name.h"
#include "platform/os/unique_fd.h"

namespace cli {
namespace {

// Moves a serio port between two kernel drivers, atkbd and serio_raw, and reports the result in
// the outcome. Both commands take the same path: pick the port, stop with success if the wanted
// driver already has it, insist on root, refuse where a login or a running program would lose its
// device, then write the new driver's name through write_drvctl. Up to that write a failure leaves
// the port as it was; after it, the messages say what state the port is in. Nothing is remembered
// between runs, as each command reads the ports afresh.
constexpr char kKeyboardPortDescription[] = "i8042 KBD port";
constexpr char kKeyboardDriver[] = "atkbd";
constexpr char kRawDriver[] = "serio_raw";
// serio_raw's node comes from devtmpfs at once; udev may take a moment more over its rights.
constexpr int kDeviceWaitMs = 5000;

// True only for something strictly inside the folder. The '/' test keeps sibling ports apart: with
// folder ".../serio1", the path ".../serio10/input5" has the same beginning, but '0' follows it,
// so it is not below. The size test comes first so that path[folder.size()] is in range, and an
// empty folder contains nothing.
bool is_below(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() &&
           path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The port named, or the i8042 keyboard port; fails the outcome when there is none.
std::optional<platform::SerioPort> find_port(const std::vector<std::string>& args,
                                             const char* command, Outcome* outcome) {
    std::vector<platform::SerioPort> ports = platform::serio_ports();
    // Without an argument the port is matched by its description, otherwise by its exact name; the
    // first match wins. When nothing is returned the outcome is already failed, so the callers
    // just return.
    for (const platform::SerioPort& port : ports)
        if (args.empty() ? port.description == kKeyboardPortDescription : port.name == args[0])
            return port;
    if (args.empty())
        fail(outcome, Status::kKeypad,
             std::string("no i8042 keyboard port here (vrn718 ports lists the ports); name the "
                         "keypad's port: vrn718 ") +
                 command + " serioN");
    else
        fail(outcome, Status::kKeypad,
             platform::printable_name(args[0]) +
                 ": no such serio port (vrn718 ports lists the ports)");
    return std::nullopt;
}

bool as_root(const char* command, Outcome* outcome) {
    if (geteuid() == 0) return true;
    fail(outcome, Status::kKeypad,
         std::string(command) +
             " hands a port from one driver to another, which needs root: sudo vrn718 " + command);
    return false;
}

// The name of the keyboard the port gives once atkbd has it, for the message.
std::string keyboard_name(const std::string& port_path) {
    // The first input device below the port gives the name; when there is none, the caller's
    // message simply ends without the brackets.
    for (const platform::InputDevice& input : platform::input_devices())
        if (is_below(input.path, port_path)) return " (" + input.name + ")";
    return "";
}

// A program that has the raw device open holds its lock (one program at a time has the device).
bool device_in_use(const std::string& node) {
    platform::UniqueFd fd(open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // LOCK_NB makes this a probe that never waits. A lock gained here goes away with the
    // descriptor on return, and a node that cannot be opened counts as not in use.
    return fd && flock(fd.get(), LOCK_EX | LOCK_NB) != 0;
}

}  // namespace

std::string keyboard_lost_by_attach(const platform::SerioPort& port, const std::string& port_path,
                                    const std::vector<platform::InputDevice>& inputs,
                                    const std::vector<std::string>& logins) {
    bool port_is_a_keyboard = false, another_keyboard = false;
    for (const platform::InputDevice& input : inputs) {
        // Mice and other inputs that are no keyboard count neither for the port nor as a
        // replacement.
        if (!input.keyboard) continue;
        if (is_below(input.path, port_path))
            port_is_a_keyboard = true;
        else
            another_keyboard = true;
    }
    // One of these is enough to let the port go: it feeds no keyboard, a second keyboard remains,
    // or nobody is logged in locally to miss it.
    if (!port_is_a_keyboard || another_keyboard || logins.empty()) return "";
    std::string who = logins[0];
    for (size_t i = 1; i < logins.size(); ++i) who += ", " + logins[i];
    return port.name + " holds the only keyboard, and " + who +
           " is logged in at the console: handed to serio_raw, it would type nothing there. Plug "
           "in another keyboard or work over SSH, or give --force";
}

void attach_command(const std::vector<std::string>& args, const Options& options, LINK_PORT&,
                    Outcome* outcome) {
    std::optional<platform::SerioPort> port = find_port(args, "attach", outcome);
    if (!port) return;
    std::string device;
    // Passing 0 asks for the device without a wait. If serio_raw has the port but no device is
    // found, control falls through and the port is bound again. This comes before the root check,
    // so asking again for what is already done needs no root.
    if (port->driver == kRawDriver &&
        !(device = platform::wait_for_raw_device(port->name, 0)).empty()) {
        // The bare device path goes to standard output on its own line, apart from the sentence in
        // the outcome's message.
        printf("%s\n", device.c_str());
        outcome->msg = port->name + " is with serio_raw already: " + device;
        return;
    }
    if (!as_root("attach", outcome)) return;
    std::string port_path = platform::serio_port_path(port->name);
    // The inputs must be read while the old driver still has the port: once atkbd lets go, its
    // keyboard is gone from the list and the check would find nothing to lose.
    std::string lost = keyboard_lost_by_attach(*port, port_path, platform::input_devices(),
                                               platform::local_logins());
    if (!lost.empty() && !options.force) return fail(outcome, Status::kKeypad, lost);
    std::string error;
    // The driver is loaded before the port is touched, because the write below detaches the old
    // driver first; a failure here still costs nothing.
    if (!platform::load_serio_raw(&error))
        return fail(outcome, Status::kKeypad, error + "; " + port->name + " is left as it was");
    // The kernel lets the port's driver go before it binds the new one.
    if (!platform::write_drvctl(port->name, kRawDriver, &error))
        return fail(outcome, Status::kKeypad,
                    error + "; " + port->name + " has no driver now (vrn718 release " + port->name +
                        " gives it to atkbd)");
    device = platform::wait_for_raw_device(port->name, kDeviceWaitMs);
    if (device.empty())
        return fail(outcome, Status::kKeypad,
                    port->name + " went to serio_raw, but no serio_raw device appeared in " +
                        platform::dev_root() + " (vrn718 release " + port->name +
                        " gives the port back)");
    printf("%s\n", device.c_str());
    std::string described = port->description.empty() ? "" : " (" + port->description + ")";
    outcome->msg = port->name + described + " is handed to serio_raw: " + device +
                   "; vrn718 release " + port->name + " gives it back";
}

void release_command(const std::vector<std::string>& args, const Options&, LINK_PORT&,
                     Outcome* outcome) {
    std::optional<platform::SerioPort> port = find_port(args, "release", outcome);
    if (!port) return;
    std::string port_path = platform::serio_port_path(port->name);
    // As in attach, a port already with the wanted driver is a success and needs no root.
    if (port->driver == kKeyboardDriver) {
        outcome->msg = port->name + " is with atkbd already" + keyboard_name(port_path);
        return;
    }
    if (!as_root("release", outcome)) return;
    if (!port->raw_device.empty()) {
        std::string node = platform::dev_root() + "/" + port->raw_device;
        // Asked before the write, since rebinding would take the device away from the program that
        // has it open. A port without a raw device has nothing to ask about.
        if (device_in_use(node))
            return fail(
                outcome, Status::kKeypad,
                node + " is in use by another program; " + port->name + " stays with serio_raw");
    }
    std::string error;
    if (!platform::write_drvctl(port->name, kKeyboardDriver, &error))
        return fail(outcome, Status::kKeypad,
                    error + "; " + port->name +
                        " has no driver now (atkbd takes a port only when a keyboard answers on "
                        "it: is the keypad plugged in?)");
    // The name is looked up only after the rebinding, because the input device exists only while
    // atkbd has the port.
    outcome->msg = port->name + " is back with atkbd" + keyboard_name(port_path);
}

}  // namespace cli
