// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ports_command.h"

#include <cstdio>
#include <filesystem>

namespace cli {
namespace {

// Shows the machine's serio ports as a table, followed by the commands that hand a port over and
// give it back. ports_command collects the ports and looks for the driver's directory in sysfs;
// format_ports makes the text from those two facts alone. The columns line up because padded fills
// each cell to the width its heading has in the header line, and a text that reaches the width
// still gets one space, so neighbours never run together.
std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::string format_ports(const std::vector<platform::SerioPort>& ports, bool serio_raw_loaded) {
    if (ports.empty()) return "No serio (PS/2) ports: /sys/bus/serio/devices lists none.\n";
    std::string text = "PORT     DESCRIPTION        DRIVER     DEVICE             TRANSLATED\n";
    bool any_translated = false;
    for (const platform::SerioPort& port : ports) {
        // One translated port is enough for the note at the end.
        any_translated |= port.translated;
        text += padded(port.name, 9) + padded(port.description, 19) +
                padded(port.driver.empty() ? "-" : port.driver, 11) +
                padded(port.raw_device.empty() ? "-" : "/dev/" + port.raw_device, 19) +
                (port.translated ? "yes" : "no") + "\n";
    }
    text += "\nHand the keypad's port (serioN) to serio_raw, then give its DEVICE to --device:\n";
    if (!serio_raw_loaded) text += "  sudo modprobe serio_raw\n";
    text +=
        "  sudo vrn718 attach serioN        (prints the DEVICE)\n"
        "Give it back to the keyboard driver when done:\n"
        "  sudo vrn718 release serioN\n";
    if (any_translated)
        text +=
            "A translated port's read-out is turned back by the controller's table; should every "
            "read-out there still come out damaged, boot with i8042.direct=1.\n";
    return text;
}

void ports_command(const std::vector<std::string>&, const Options&, LINK_PORT&, Outcome*) {
    std::error_code ec;
    // The error_code overload returns false where the other would throw, so a failed look-up
    // counts as not loaded. The part joined on has no leading slash, as an absolute path would
    // replace the root.
    bool loaded = std::filesystem::exists(
        std::filesystem::path(platform::sysfs_root()) / "bus/serio/drivers/serio_raw", ec);
    fputs(format_ports(platform::serio_ports(), loaded).c_str(), stdout);
}

}  // namespace cli
