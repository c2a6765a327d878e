// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ports/serio_binding.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmpx.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/os/unique_fd.h"
#include "platform/ports/serio_sysfs.h"
#include "platform/terminal/clock.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr char kSystemModprobe[] = "/sbin/modprobe";
constexpr char kSystemPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

std::string& modprobe() {
    static std::string program = kSystemModprobe;
    return program;
}

constexpr int kPollMs = 20;

std::string& utmp_file() {
    static std::string path;
    return path;
}

std::string& dev_folder() {
    static std::string path = "/dev";
    return path;
}

fs::path serio_folder() {
    return fs::path(sysfs_root()) / "bus" / "serio";
}

// A file that cannot be opened gives an empty line, which lowest_word turns into 0.
std::string first_line(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The lowest word of a sysfs bit mask ("120013 0 fffffffffffffffe": the last word holds bits 0 up).
unsigned long long lowest_word(const std::string& mask) {
    size_t last = mask.find_last_not_of(" \n");
    if (last == std::string::npos) return 0;
    // The search starts at the last digit, so trailing blanks do not count; a mask of one word has
    // no space and is read from its start.
    size_t start = mask.find_last_of(' ', last);
    start = start == std::string::npos ? 0 : start + 1;
    return std::strtoull(mask.substr(start, last + 1 - start).c_str(), nullptr, 16);
}

// Takes "tty1", "console" and ":0"; refuses "ttyS0" and "pts/0", a serial line and a
// pseudo-terminal.
bool is_console_line(const char* line) {
    if (strncmp(line, "tty", 3) == 0) return line[3] >= '0' && line[3] <= '9';
    return strcmp(line, "console") == 0 || line[0] == ':';
}

}  // namespace

const std::string& dev_root() {
    return dev_folder();
}

void set_dev_root(const std::string& root) {
    dev_folder() = root;
}

bool write_drvctl(const std::string& port, const std::string& request, std::string* error) {
    fs::path drvctl = serio_folder() / "devices" / port / "drvctl";
    UniqueFd fd(open(drvctl.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd) {
        *error = drvctl.string() + ": " + strerror(errno);
        return false;
    }
    ssize_t written = write(fd.get(), request.data(), request.size());
    // Kept apart because closing may overwrite errno before the message is built.
    int write_errno = errno;
    // The kernel may take the request only as the file closes.
    bool closed = fd.close();
    // A short write counts as a refusal too, even when the close succeeds.
    if (written == static_cast<ssize_t>(request.size()) && closed) return true;
    *error = "the kernel did not give " + port + " to " + request + ": " +
             strerror(written < 0 ? write_errno : errno);
    return false;
}

void set_modprobe(const std::string& program) {
    modprobe() = program;
}

bool load_serio_raw(std::string* error) {
    std::error_code ec;
    fs::path driver = serio_folder() / "drivers" / "serio_raw";
    // With ec a lookup error counts as absent instead of throwing.
    if (fs::exists(driver, ec)) return true;
    // Root runs the system's own modprobe, by its absolute path and with an environment of its
    // own: nothing on the caller's PATH, nor MODPROBE_OPTIONS, decides what is loaded.
    const char* argv[] = {modprobe().c_str(), "serio_raw", nullptr};
    const char* clean_environment[] = {kSystemPath, nullptr};
    pid_t pid;
    // posix_spawn returns its error number rather than setting errno, and takes the path as given
    // without searching PATH.
    int spawned = posix_spawn(&pid, modprobe().c_str(), nullptr, nullptr, const_cast<char**>(argv),
                              const_cast<char**>(clean_environment));
    if (spawned != 0) {
        *error = std::string("cannot run modprobe serio_raw: ") + strerror(spawned);
        return false;
    }
    int status = 0;
    // A signal may interrupt the wait; without the retry, status would still be 0 and read as a
    // successful exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "modprobe serio_raw failed (is the module there for this kernel?)";
        return false;
    }
    // Exit status 0 alone is not enough: the driver must now be on the bus.
    if (fs::exists(driver, ec)) return true;
    *error = "modprobe serio_raw ran, but the serio bus has no serio_raw driver";
    return false;
}

std::string wait_for_raw_device(const std::string& port, int timeout_ms) {
    // Widened before the multiplication: 3,000,000 ms times 1000 would not fit a 32-bit int.
    int64_t end_us = clock().now_us() + int64_t{timeout_ms} * 1000;
    for (;;) {
        std::error_code ec;
        // While the misc folder is missing, ec makes this an empty range and the outer loop polls
        // again.
        for (const fs::directory_entry& misc :
             fs::directory_iterator(serio_folder() / "devices" / port / "misc", ec)) {
            fs::path node = fs::path(dev_root()) / misc.path().filename();
            if (fs::exists(node, ec)) return node.string();
        }
        // Checked after the look, so a timeout of 0 still looks once.
        if (clock().now_us() >= end_us) return "";
        clock().sleep_us(int64_t{kPollMs} * 1000);
    }
}

std::vector<InputDevice> input_devices() {
    std::vector<InputDevice> devices;
    std::error_code ec;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(sysfs_root()) / "class" / "input", ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("input", 0) != 0) continue;  // event3, mouse0: the nodes of a device
        InputDevice device;
        device.name = first_line(entry.path() / "name");
        // Links are resolved as in serio_port_path, so a device can be matched to its port by the
        // start of its path; empty when resolving fails.
        device.path = fs::canonical(entry.path(), ec).string();
        unsigned long long keys = lowest_word(first_line(entry.path() / "capabilities" / "key"));
        // Bits 1 to 31 must all be set and bit 0 is ignored: fffffffffffffffe passes, a mask whose
        // last word is 0 does not.
        device.keyboard = (keys & 0xFFFFFFFEull) == 0xFFFFFFFEull;
        devices.push_back(device);
    }
    return devices;
}

std::string serio_port_path(const std::string& port) {
    std::error_code ec;
    return fs::canonical(serio_folder() / "devices" / port, ec).string();
}

void set_utmp_file(const std::string& path) {
    utmp_file() = path;
}

std::vector<std::string> local_logins() {
    std::vector<std::string> logins;
    // The file is chosen before setutxent rewinds to its start; these calls share one position in
    // the whole process, so two threads must not run this at once.
    utmpxname(utmp_file().empty() ? _PATH_UTMPX : utmp_file().c_str());
    setutxent();
    while (const utmpx* entry = getutxent()) {
        if (entry->ut_type != USER_PROCESS) continue;
        // ut_line and ut_user need not end in a null when full; the extra zeroed byte ends the
        // copy.
        char line[sizeof entry->ut_line + 1] = {};
        char user[sizeof entry->ut_user + 1] = {};
        memcpy(line, entry->ut_line, sizeof entry->ut_line);
        memcpy(user, entry->ut_user, sizeof entry->ut_user);
        // An entry whose process has gone was left behind by a crash.
        bool running = kill(entry->ut_pid, 0) == 0 || errno == EPERM;
        // Signal 0 sends nothing and only tests for the process; EPERM means it exists but belongs
        // to someone else.
        if (is_console_line(line) && running) logins.push_back(std::string(user) + " on " + line);
    }
    endutxent();
    return logins;
}

}  // namespace platform
