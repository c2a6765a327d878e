// SPDX-License-Identifier: GPL-3.0-or-later
// attach and release against a sysfs tree laid out as Linux lays it out: the i8042 ports under
// devices/platform/i8042, linked from bus/serio/devices, with their drivers, drvctl files and
// input devices, a folder standing in for /dev, a login record file and a modprobe of its own.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utmpx.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/attach_command.h"
#include "platform/ports/serio_binding.h"
#include "platform/ports/serio_sysfs.h"
#include "support/command_test.h"

namespace {

namespace fs = std::filesystem;

// The key mask of a full keyboard and of a power button (KEY_POWER only), as sysfs shows them.
constexpr char kKeyboardKeys[] = "402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe";
// The words are hexadecimal, highest first: 1 with 13 zeros is bit 52 of the second 64-bit word,
// so 64 + 52 = 116, which is KEY_POWER.
constexpr char kPowerButtonKeys[] = "10000000000000 0";

class Attach : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        root_ = path("sys");
        dev_ = path("dev");
        fs::create_directories(root_ / "bus/serio/devices");
        fs::create_directories(root_ / "bus/serio/drivers/atkbd");
        fs::create_directories(root_ / "bus/serio/drivers/serio_raw");
        fs::create_directories(root_ / "class/input");
        fs::create_directories(dev_);
        platform::set_sysfs_root(root_.string());
        platform::set_dev_root(dev_.string());
        platform::set_utmp_file(path("utmp"));
        write_file("utmp", "");
        add_port("serio0", "i8042 KBD port", "atkbd");
        add_port("serio1", "i8042 AUX port", "psmouse");
    }
    void TearDown() override {
        platform::set_sysfs_root("/sys");
        platform::set_dev_root("/dev");
        platform::set_utmp_file("");
        if (!saved_path_.empty()) setenv("PATH", saved_path_.c_str(), 1);
        unsetenv("MODPROBE_OPTIONS");
        platform::set_modprobe("/sbin/modprobe");
        CommandTest::TearDown();
    }

    fs::path port_folder(const std::string& name) const {
        return root_ / "devices/platform/i8042" / name;
    }
    void add_port(const std::string& name, const std::string& description,
                  const std::string& driver) {
        fs::path folder = port_folder(name);
        fs::create_directories(folder / "id");
        std::ofstream(folder / "description") << description << "\n";
        std::ofstream(folder / "id" / "type") << "01\n";
        std::ofstream drvctl(folder / "drvctl");
        set_driver(name, driver);
        fs::create_directory_symlink(folder, root_ / "bus/serio/devices" / name);
        if (driver == "atkbd") add_input(name, "input3", "AT Raw Set 2 keyboard", kKeyboardKeys);
    }
    void set_driver(const std::string& port, const std::string& driver) {
        fs::remove(port_folder(port) / "driver");
        fs::create_directories(root_ / "bus/serio/drivers" / driver);
        fs::create_symlink("../../../../bus/serio/drivers/" + driver, port_folder(port) / "driver");
    }
    // An input device below `parent` (a port's folder, or a USB device's).
    void add_input(const std::string& parent, const std::string& input, const std::string& name,
                   const char* keys) {
        fs::path folder =
            (fs::exists(port_folder(parent)) ? port_folder(parent) : root_ / "devices" / parent) /
            "input" / input;
        fs::create_directories(folder / "capabilities");
        std::ofstream(folder / "name") << name << "\n";
        std::ofstream(folder / "capabilities" / "key") << keys << "\n";
        fs::create_directory_symlink(folder, root_ / "class/input" / input);
    }
    // What serio_raw makes of a port it takes: its misc device and the node.
    void add_raw_device(const std::string& port, const std::string& name) {
        fs::create_directories(port_folder(port) / "misc" / name);
        std::ofstream(port_folder(port) / "misc" / name / "dev") << "10:59\n";
        std::ofstream(dev_ / name);
    }
    std::string drvctl(const std::string& port) const {
        return read_text(port_folder(port) / "drvctl");
    }
    // A login of `user` on `line` by this process, which runs.
    void log_in(const char* user, const char* line) {
        utmpx entry = {};
        entry.ut_type = USER_PROCESS;
        entry.ut_pid = getpid();
        strncpy(entry.ut_line, line, sizeof entry.ut_line);
        strncpy(entry.ut_user, user, sizeof entry.ut_user);
        FILE* file = fopen(path("utmp").c_str(), "ab");
        ASSERT_NE(file, nullptr);
        fwrite(&entry, sizeof entry, 1, file);
        fclose(file);
    }
    // The modprobe that runs `script` and notes its arguments and environment; and another one
    // first on PATH, with MODPROBE_OPTIONS set, neither of which may count.
    void fake_modprobe(const std::string& script) {
        fs::create_directories(path("bin"));
        fs::create_directories(path("sbin"));
        write_file("sbin/modprobe", "#!/bin/sh\necho \"$* | $(env | sort | tr '\\n' ' ')\" >>" +
                                        path("modprobe.log") + "\n" + script + "\n");
        write_file("bin/modprobe", "#!/bin/sh\necho planted >>" + path("modprobe.log") + "\n");
        for (const char* program : {"sbin/modprobe", "bin/modprobe"})
            fs::permissions(path(program), fs::perms::owner_all);
        platform::set_modprobe(path("sbin/modprobe"));
        saved_path_ = getenv("PATH");
        setenv("PATH", (path("bin") + ":" + saved_path_).c_str(), 1);
        setenv("MODPROBE_OPTIONS", "-C /tmp/planted.conf", 1);
    }
    bool as_root() const { return geteuid() == 0; }

    fs::path root_, dev_;
    std::string saved_path_;
};

// The decision is tested as a function of its inputs alone, so it needs neither the tree nor root.
TEST(AttachDecision, OnlyTheLastKeyboardOfALocalLoginIsKeptFromSerioRaw) {
    platform::SerioPort port;
    port.name = "serio0";
    const std::string port_path = "/sys/devices/platform/i8042/serio0";
    platform::InputDevice at = {"AT Translated Set 2 keyboard", port_path + "/input/input3", true};
    platform::InputDevice usb = {"USB Keyboard", "/sys/devices/pci0000:00/usb1/input/input9", true};
    platform::InputDevice power = {"Power Button", "/sys/devices/LNXPWRBN:00/input/input0", false};
    // The next port's keyboard is another keyboard, not this port's.
    platform::InputDevice next = {"AT keyboard", port_path + "0/input/input5", true};
    struct Case {
        std::vector<platform::InputDevice> inputs;
        std::vector<std::string> logins;
        bool refused;
    } cases[] = {
        {{at, power}, {"till on tty1"}, true},
        {{at, power}, {"till on tty1", "root on :0"}, true},
        {{at, usb}, {"till on tty1"}, false},
        {{at, next}, {"till on tty1"}, false},
        {{at}, {}, false},                        // nobody at the console: over SSH, say
        {{power, usb}, {"till on tty1"}, false},  // the port holds no keyboard (serio_raw, none)
        {{power}, {"till on tty1"}, false},
    };
    for (const Case& c : cases) {
        std::string why = cli::keyboard_lost_by_attach(port, port_path, c.inputs, c.logins);
        EXPECT_EQ(!why.empty(), c.refused) << c.inputs.size() << " inputs: " << why;
        if (c.refused) {
            // The message names the first login of the list: with till on tty1 and root on :0 it
            // speaks of till.
            EXPECT_NE(why.find("serio0 holds the only keyboard, and " + c.logins[0]),
                      std::string::npos)
                << why;
            EXPECT_NE(why.find("--force"), std::string::npos) << why;
        }
    }
}

TEST_F(Attach, HandsTheKeyboardPortToSerioRawAndPrintsItsDevice) {
    if (!as_root()) GTEST_SKIP() << "attach runs as root";
    add_input("usb1", "input9", "USB Keyboard", kKeyboardKeys);
    log_in("till", "tty1");
    add_raw_device("serio0", "serio_raw4");  // the device as the kernel makes it on the bind
    ASSERT_EQ(run({"attach"}), 0) << err_;
    EXPECT_EQ(drvctl("serio0"), "serio_raw");
    EXPECT_EQ(drvctl("serio1"), "");
    EXPECT_EQ(out_, dev_.string() + "/serio_raw4\n");
    EXPECT_EQ(err_, "vrn718: serio0 (i8042 KBD port) is handed to serio_raw: " + dev_.string() +
                        "/serio_raw4; vrn718 release serio0 gives it back\n");

    // Once serio_raw has it, attach only says so.
    set_driver("serio0", "serio_raw");
    write_file("sys/devices/platform/i8042/serio0/drvctl", "");
    ASSERT_EQ(run({"attach", "serio0", "--quiet"}), 0) << err_;
    EXPECT_EQ(out_, dev_.string() + "/serio_raw4\n");
    EXPECT_EQ(err_, "");
    EXPECT_EQ(drvctl("serio0"), "");

    // A port with no description is named alone.
    add_port("serio2", "", "psmouse");
    add_raw_device("serio2", "serio_raw5");
    ASSERT_EQ(run({"attach", "serio2"}), 0) << err_;
    EXPECT_EQ(err_, "vrn718: serio2 is handed to serio_raw: " + dev_.string() +
                        "/serio_raw5; vrn718 release serio2 gives it back\n");
}

TEST_F(Attach, RefusesTheOnlyKeyboardOfALocalLoginUnlessForced) {
    if (!as_root()) GTEST_SKIP() << "attach runs as root";
    // A second input device that has keys but is no keyboard: it must not count as the one left
    // for the login.
    add_input("LNXPWRBN:00", "input0", "Power Button", kPowerButtonKeys);
    log_in("till", "tty1");
    EXPECT_EQ(run({"attach"}), 3);
    // rfind with position 0 can match only at the start, so this tests how the message begins and
    // leaves the rest open.
    EXPECT_EQ(
        err_.rfind("vrn718: serio0 holds the only keyboard, and till on tty1 is logged in", 0), 0u)
        << err_;
    EXPECT_EQ(out_, "");
    EXPECT_EQ(drvctl("serio0"), "") << "the port was touched";

    // Without a device to find, the forced attach would end with 3 as well, and the test could not
    // tell that from a refusal.
    add_raw_device("serio0", "serio_raw0");
    EXPECT_EQ(run({"attach", "--force"}), 0) << err_;
    EXPECT_EQ(drvctl("serio0"), "serio_raw");
    // A wrong use of the options ends with 2, while a command that was understood but could not be
    // carried out ends with 3.
    EXPECT_EQ(run({"release", "--force"}), 2) << "--force goes with attach only";
}

TEST_F(Attach, LoadsSerioRawWhenItIsNotThere) {
    if (!as_root()) GTEST_SKIP() << "attach runs as root";
    fs::remove_all(root_ / "bus/serio/drivers/serio_raw");
    fake_modprobe("mkdir -p " + (root_ / "bus/serio/drivers/serio_raw").string());
    add_raw_device("serio0", "serio_raw0");
    ASSERT_EQ(run({"attach", "serio0"}), 0) << err_;
    // Only what the shell itself sets besides the system's PATH.
    EXPECT_EQ(read_file("modprobe.log"), "serio_raw | PATH=/usr/sbin:/usr/bin:/sbin:/bin PWD=" +
                                             fs::current_path().string() + " \n");
    EXPECT_EQ(drvctl("serio0"), "serio_raw");
}

TEST_F(Attach, FailuresSayWhyAndLeaveThePortAlone) {
    if (!as_root()) GTEST_SKIP() << "attach runs as root";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"attach", "serio7"},
         "vrn718: serio7: no such serio port (vrn718 ports lists the ports)\n"},
        {{"release", "serio7"},
         "vrn718: serio7: no such serio port (vrn718 ports lists the ports)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 3) << c.args[0];
        EXPECT_EQ(err_, c.message);
    }

    // A modprobe that fails.
    fs::remove_all(root_ / "bus/serio/drivers/serio_raw");
    // The driver's folder was removed just above, so attach has to call modprobe; its failure must
    // come before any write to drvctl.
    fake_modprobe("exit 1");
    EXPECT_EQ(run({"attach"}), 3);
    EXPECT_EQ(err_,
              "vrn718: modprobe serio_raw failed (is the module there for this kernel?); "
              "serio0 is left as it was\n");
    EXPECT_EQ(drvctl("serio0"), "");

    // serio_raw took the port, but no device came (the program's clock runs on at once here).
    fs::create_directories(root_ / "bus/serio/drivers/serio_raw");
    // The driver is back but add_raw_device was not called, so the wait for the device runs out
    // after the port has been handed over. The message therefore tells how to undo it.
    EXPECT_EQ(run({"attach"}), 3);
    EXPECT_EQ(err_, "vrn718: serio0 went to serio_raw, but no serio_raw device appeared in " +
                        dev_.string() + " (vrn718 release serio0 gives the port back)\n");

    // No keyboard port: the port must be named.
    fs::remove(root_ / "bus/serio/devices/serio0");
    // Only the link in the bus folder is gone. serio1 is still listed, but as the AUX port it must
    // not be taken in place of the keyboard port.
    EXPECT_EQ(run({"attach"}), 3);
    EXPECT_EQ(err_,
              "vrn718: no i8042 keyboard port here (vrn718 ports lists the ports); name the "
              "keypad's port: vrn718 attach serioN\n");
}

TEST_F(Attach, ReleaseGivesThePortBackToAtkbdUnlessAProgramHasTheDevice) {
    if (!as_root()) GTEST_SKIP() << "release runs as root";
    // A port that starts out with serio_raw gets no input device from add_port.
    add_port("serio2", "userio", "serio_raw");
    add_raw_device("serio2", "serio_raw1");

    // A program that programs the keypad holds the device's lock.
    int busy = open((dev_ / "serio_raw1").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    // flock ties the lock to this opening of the file, so it stands in the way of another opening
    // even within the same process.
    ASSERT_EQ(flock(busy, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(run({"release", "serio2"}), 3);
    EXPECT_EQ(err_, "vrn718: " + dev_.string() +
                        "/serio_raw1 is in use by another program; serio2 stays with serio_raw\n");
    EXPECT_EQ(drvctl("serio2"), "");
    // Closing the only descriptor of that opening drops the lock, and the same command can now
    // succeed.
    close(busy);

    ASSERT_EQ(run({"release", "serio2"}), 0) << err_;
    EXPECT_EQ(drvctl("serio2"), "atkbd");
    EXPECT_EQ(err_, "vrn718: serio2 is back with atkbd\n");

    // The keyboard port is with atkbd: nothing to do.
    ASSERT_EQ(run({"release"}), 0) << err_;
    EXPECT_EQ(drvctl("serio0"), "");
    EXPECT_EQ(err_, "vrn718: serio0 is with atkbd already (AT Raw Set 2 keyboard)\n");
}

}  // namespace
