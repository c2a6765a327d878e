// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/sysmacros.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"
#include "platform/ports/serio_sysfs.h"

namespace {

namespace fs = std::filesystem;

// A sysfs tree as Linux lays it out: the ports are links under bus/serio/devices to their
// folders, each with its description, port type, bound driver and, for serio_raw, its misc
// device.
class SerioSysfs : public ::testing::Test {
  protected:
    // The process id in the folder name keeps test processes running at the same time apart, and
    // remove_all clears a tree left by an earlier run with the same id. The root set here is kept
    // outside the fixture, so TearDown has to point it back to /sys.
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) / ("serio-sysfs-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bus/serio/devices");
        fs::create_directories(root_ / "bus/serio/drivers");
        platform::set_sysfs_root(root_.string());
    }
    void TearDown() override {
        platform::set_sysfs_root("/sys");
        fs::remove_all(root_);
    }

    void add_port(const std::string& name, const std::string& description, const char* type,
                  const std::string& driver, const std::string& raw_device = "",
                  const std::string& dev = "") {
        fs::path folder = root_ / "devices/platform/i8042" / name;
        fs::create_directories(folder / "id");
        std::ofstream(folder / "description") << description << "\n";
        std::ofstream(folder / "id" / "type") << type << "\n";
        // Four levels up from devices/platform/i8042/<name> is the root of the tree. The driver's
        // folder need not exist: "psmouse" is listed below though the link to it dangles, so the
        // name has to come from the link itself.
        if (!driver.empty())
            fs::create_symlink("../../../../bus/serio/drivers/" + driver, folder / "driver");
        if (!raw_device.empty()) {
            fs::create_directories(folder / "misc" / raw_device);
            std::ofstream(folder / "misc" / raw_device / "dev") << dev << "\n";
        }
        fs::create_directory_symlink(folder, root_ / "bus/serio/devices" / name);
    }

    // The exit code is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value; the capture is thus also ended when the check fails.
    std::string run_ports() {
        cli::Options options;
        options.arguments = {"ports"};
        testing::internal::CaptureStdout();
        EXPECT_EQ(cli::run_command(options), 0);
        return testing::internal::GetCapturedStdout();
    }

    fs::path root_;
};

TEST_F(SerioSysfs, PortsListsEachPortWithItsDriverDeviceAndTranslation) {
    add_port("serio0", "i8042 KBD port", "01", "serio_raw", "serio_raw3", "10:58");
    add_port("serio1", "i8042 AUX port", "01", "psmouse");
    // serio10 is added before serio2 and sorts before it as text, yet the listing puts it last:
    // ports are ordered by number. Its type 06 reads as translated, 01 as not, and an empty driver
    // leaves out the link and shows as "-".
    add_port("serio10", "userio", "06", "");
    add_port("serio2", "i8042 KBD port", "06", "atkbd");
    // With this folder present the output has no modprobe advice; the next test leaves it out and
    // expects the advice.
    fs::create_directories(root_ / "bus/serio/drivers/serio_raw");
    EXPECT_EQ(run_ports(),
              "PORT     DESCRIPTION        DRIVER     DEVICE             TRANSLATED\n"
              "serio0   i8042 KBD port     serio_raw  /dev/serio_raw3    no\n"
              "serio1   i8042 AUX port     psmouse    -                  no\n"
              "serio2   i8042 KBD port     atkbd      -                  yes\n"
              "serio10  userio             -          -                  yes\n"
              "\n"
              "Hand the keypad's port (serioN) to serio_raw, then give its DEVICE to --device:\n"
              "  sudo vrn718 attach serioN        (prints the DEVICE)\n"
              "Give it back to the keyboard driver when done:\n"
              "  sudo vrn718 release serioN\n"
              "A translated port's read-out is turned back by the controller's table; should every "
              "read-out there still come out damaged, boot with i8042.direct=1.\n");

    // The device is found by its number, whatever its node is called.
    std::optional<platform::SerioPort> port = platform::serio_port_of_device(makedev(10, 58));
    // An ASSERT, since the lines below dereference port.
    ASSERT_TRUE(port.has_value());
    EXPECT_EQ(port->name, "serio0");
    EXPECT_FALSE(port->translated);
    // Minor 59 matches no dev file, as serio0 holds "10:58"; the result is empty rather than the
    // nearest port.
    EXPECT_FALSE(platform::serio_port_of_device(makedev(10, 59)).has_value());
}

TEST_F(SerioSysfs, PortsSaysWhatIsMissing) {
    // The message names /sys even though the tree is elsewhere, and run_ports still expects exit
    // code 0 when there are no ports.
    EXPECT_EQ(run_ports(), "No serio (PS/2) ports: /sys/bus/serio/devices lists none.\n");
    add_port("serio0", "i8042 KBD port", "01", "atkbd");
    std::string text = run_ports();
    EXPECT_NE(text.find("  sudo modprobe serio_raw\n"), std::string::npos) << text;
    // The one port has type 01, so the advice about translated ports is left out.
    EXPECT_EQ(text.find("i8042.direct=1"), std::string::npos) << text;
}

}  // namespace
