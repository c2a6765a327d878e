// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ports/serio_sysfs.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// SERIO_8042_XL: an i8042 port whose bytes the controller translates.
constexpr unsigned kTranslatedPortType = 0x06;

std::string& root() {
    static std::string path = "/sys";
    return path;
}

// A file that cannot be opened, or is empty, gives an empty string, so a missing attribute reads
// like a blank one.
std::string first_line(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// "10:59" into a device number; 0 when it is no such pair.
dev_t device_number(const std::string& text) {
    unsigned major_number, minor_number;
    if (sscanf(text.c_str(), "%u:%u", &major_number, &minor_number) != 2) return 0;
    return makedev(major_number, minor_number);
}

SerioPort port_at(const fs::path& folder) {
    SerioPort port;
    port.name = folder.filename().string();
    port.description = first_line(folder / "description");
    std::error_code ec;
    // The link's target ends in the driver's name. With no driver bound there is no link, `ec` is
    // set and the name stays empty.
    fs::path driver = fs::read_symlink(folder / "driver", ec);
    if (!ec) port.driver = driver.filename().string();
    // The type is read as hexadecimal without needing a 0x: "06" gives 6. An empty line gives 0,
    // which counts as not translated.
    port.translated = std::strtoul(first_line(folder / "id" / "type").c_str(), nullptr, 16) ==
                      kTranslatedPortType;
    // Without a misc folder `ec` takes the error and the loop runs zero times, leaving
    // `raw_device` empty and its number 0.
    for (const fs::directory_entry& misc : fs::directory_iterator(folder / "misc", ec)) {
        port.raw_device = misc.path().filename().string();
        port.raw_device_number = device_number(first_line(misc.path() / "dev"));
    }
    return port;
}

// serio2 before serio10.
bool by_number(const SerioPort& a, const SerioPort& b) {
    // A shorter name has fewer digits, so its number is smaller; comparing text alone would put
    // serio10 first.
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

}  // namespace

const std::string& sysfs_root() {
    return root();
}

void set_sysfs_root(const std::string& path) {
    root() = path;
}

std::vector<SerioPort> serio_ports() {
    std::vector<SerioPort> ports;
    std::error_code ec;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(root()) / "bus" / "serio" / "devices", ec))
        ports.push_back(port_at(entry.path()));
    // Directory iteration promises no order, hence the sort.
    std::sort(ports.begin(), ports.end(), by_number);
    return ports;
}

std::optional<SerioPort> serio_port_of_device(dev_t number) {
    // The name is checked too because a port without a raw device keeps number 0, which would
    // otherwise match a `number` of 0.
    for (const SerioPort& port : serio_ports())
        if (!port.raw_device.empty() && port.raw_device_number == number) return port;
    return std::nullopt;
}

}  // namespace platform
