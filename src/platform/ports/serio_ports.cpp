// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ports/serio_ports.h"
#include "platform/os/stop.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/pc/kbd_controller.h"
#include "platform/pc/keypad_protocol.h"
#include "platform/pc/scan_codes.h"
#include "platform/pc/scan_translation.h"
#include "platform/ports/serio_sysfs.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/frontend.h"

namespace platform {
namespace {

// While a wait goes on the screen is shown and end signals are taken at this rate; the terminal
// is never drawn more often than this while bytes keep coming.
constexpr int64_t kPresentEveryUs = 50000;
// How long a write may wait for the device to take its byte.
constexpr int kWriteWaitMs = 3000;
// Left Shift pressed, in set 1 as a translating controller gives it.
constexpr uint8_t kLeftShiftMake = 0x2A;
// What is kept of bytes nobody takes (a keypad's key presses while nothing is in flight, or a
// device that never stops sending): the newest.
constexpr size_t kKeptBytes = 4096;

std::string reason(const std::string& device, int error_number) {
    return device + ": " + strerror(error_number);
}

// The serio port whose serio_raw device `st` is.
std::optional<SerioPort> port_of(const struct stat& st) {
    if (!S_ISCHR(st.st_mode)) return std::nullopt;
    return serio_port_of_device(st.st_rdev);
}

// "cat (pid 812)" for every other process that has the character device `number` open.
std::string processes_with_device_open(dev_t number) {
    std::string found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    std::string own = std::to_string(getpid());
    while (dirent* entry = readdir(proc)) {
        std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == own) continue;
        std::string fds = "/proc/" + pid + "/fd";
        DIR* dir = opendir(fds.c_str());
        if (!dir) continue;
        bool has_it = false;
        while (dirent* fd = readdir(dir)) {
            struct stat st;
            if (fd->d_name[0] != '.' && stat((fds + "/" + fd->d_name).c_str(), &st) == 0 &&
                S_ISCHR(st.st_mode) && st.st_rdev == number)
                has_it = true;
        }
        closedir(dir);
        if (!has_it) continue;
        char name[64] = "";
        if (FILE* comm = fopen(("/proc/" + pid + "/comm").c_str(), "r")) {
            if (fgets(name, sizeof name, comm)) name[strcspn(name, "\n")] = 0;
            fclose(comm);
        }
        found += (found.empty() ? "" : ", ") + std::string(name) + " (pid " + pid + ")";
    }
    closedir(proc);
    return found;
}

}  // namespace

std::unique_ptr<SerioPorts> SerioPorts::open(const std::string& device, std::string* error) {
    // Only serio_raw's own device is opened: any other would take the keypad's bytes as its own
    // (a terminal) or flood the program (/dev/zero).
    struct stat st;
    if (stat(device.c_str(), &st) != 0) {
        *error = reason(device, errno);
        return nullptr;
    }
    std::optional<SerioPort> port = port_of(st);
    if (!port) {
        *error = device + ": not a serio_raw device (no port under " + sysfs_root() +
                 "/bus/serio/devices has it; 'vrn718 ports' tells how to hand one to serio_raw)";
        return nullptr;
    }
    UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        *error = reason(device, errno);
        return nullptr;
    }
    struct stat opened;
    if (fstat(fd.get(), &opened) != 0 || opened.st_rdev != st.st_rdev || !S_ISCHR(opened.st_mode)) {
        *error = device + ": changed while it was opened";
        return nullptr;
    }
    // serio_raw lets every opener share the port: two programs would take each other's answers.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        *error =
            errno == EWOULDBLOCK ? device + " is in use by another program" : reason(device, errno);
        return nullptr;
    }
    std::unique_ptr<SerioPorts> ports(new SerioPorts(std::move(fd), device, *port));
    int stop_pipe[2];
    if (pipe2(stop_pipe, O_CLOEXEC) != 0) {
        *error = reason(device, errno);
        return nullptr;
    }
    ports->stop_read_.reset(stop_pipe[0]);
    ports->stop_write_.reset(stop_pipe[1]);
    ports->reader_ = std::thread(&SerioPorts::drain_device, ports.get());
    return ports;
}

SerioPorts::SerioPorts(UniqueFd fd, std::string device, const SerioPort& port)
    : fd_(std::move(fd)),
      device_(std::move(device)),
      translate_captures_(!port.translated),
      untranslate_readout_(port.translated) {}

SerioPorts::~SerioPorts() {
    if (reader_.joinable()) {
        [[maybe_unused]] ssize_t written = write(stop_write_.get(), "", 1);
        reader_.join();
    }
}

// The reader thread: takes every byte the moment the driver has it, so that its small queue
// never fills, however long the screen takes to draw.
void SerioPorts::drain_device() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);  // signals are the main thread's
    // Ahead of every ordinary process where that is allowed (as root), so that a loaded machine
    // rarely keeps it from the driver's queue; it only ever waits or copies a few bytes.
    sched_param param = {};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    for (;;) {
        pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return;
        }
        if (fds[1].revents) return;
        uint8_t bytes[256];
        ssize_t n = read(fd_.get(), bytes, sizeof bytes);
        if (n > 0) {
            std::lock_guard lock(mutex_);
            bool reading_out = reception_ == Reception::kReadOut;
            for (ssize_t i = 0; i < n; ++i) watch_for_restart(bytes[i], reading_out);
            received_.insert(received_.end(), bytes, bytes + n);
            bool overflow = received_.size() > kKeptBytes;
            if (overflow)
                received_.erase(received_.begin(),
                                received_.end() - static_cast<std::ptrdiff_t>(kKeptBytes));
            if (reading_out && (n >= static_cast<ssize_t>(kSerioRawQueueBytes) || overflow))
                lost_ = true;
            arrived_.notify_all();
            continue;
        }
        bool gone = fds[0].revents & (POLLHUP | POLLERR | POLLNVAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN) && !gone) continue;
        fail(n < 0 && errno != EAGAIN ? errno : ENODEV);  // the port went away
        return;
    }
}

// With mutex_ held. 0xAA is no answer, no transfer byte and no set-2 code: the keypad powered
// up. Through a translating controller, outside a read-out, it is also Left Shift let go: after
// its 0x2A, or after 0xE0 in the fake shifts a PC keyboard sends around some keys.
void SerioPorts::watch_for_restart(uint8_t byte, bool reading_out) {
    bool key_code = untranslate_readout_ && !reading_out;
    if (byte == KBD_RESTART && !(key_code && (shift_down_ || after_prefix_))) restarted_ = true;
    if (key_code && !after_prefix_ && (byte == kLeftShiftMake || byte == KBD_RESTART))
        shift_down_ = byte == kLeftShiftMake;
    after_prefix_ = key_code && byte == kExtendedPrefix;
}

bool SerioPorts::take_restart() {
    std::lock_guard lock(mutex_);
    return std::exchange(restarted_, false);
}

void SerioPorts::fail(int error_number) {
    std::lock_guard lock(mutex_);
    if (failure_.empty()) failure_ = reason(device_, error_number);
    arrived_.notify_all();
}

std::string SerioPorts::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

bool SerioPorts::take_lost_bytes() {
    std::lock_guard lock(mutex_);
    bool lost = lost_;
    lost_ = false;
    return lost;
}

std::string SerioPorts::other_readers() const {
    struct stat st;
    if (fstat(fd_.get(), &st) != 0) return {};
    return processes_with_device_open(st.st_rdev);
}

// With mutex_ held. Outside an exchange, a read-out or a capture nothing is ready for the
// program: the system's keyboard handling would take it.
bool SerioPorts::byte_ready() {
    if (flight_ == Flight::kNone || flight_ == Flight::kReadOutArmed) return false;
    if (flight_ != Flight::kCapture || !translate_captures_) return !received_.empty();
    while (!translated_ && !received_.empty()) {
        translated_ = translator_.take(received_.front());
        received_.pop_front();
    }
    return translated_.has_value();
}

bool SerioPorts::wait_byte(int ms) {
    using std::chrono::microseconds;
    int64_t deadline = ms < 0 ? INT64_MAX : clock().now_us() + int64_t{ms} * 1000;
    std::unique_lock lock(mutex_);
    for (;;) {
        int64_t now = clock().now_us();
        if (now - last_present_us_ >= kPresentEveryUs) {
            last_present_us_ = now;
            lock.unlock();
            frontend().present();
            lock.lock();
            continue;
        }
        if (byte_ready()) return true;
        // A wait without a time limit (a raw capture) ends when the program is asked to end.
        if (!failure_.empty() || now >= deadline || (ms == kNoTimeLimit && stop_signal()))
            return false;
        int64_t wake = std::min(deadline, last_present_us_ + kPresentEveryUs);
        arrived_.wait_for(lock, microseconds(std::min(wake - now, kPresentEveryUs)));
    }
}

uint8_t SerioPorts::take_byte() {
    std::lock_guard lock(mutex_);
    if (!byte_ready()) return last_data_;  // with nothing waiting, the data port keeps its byte
    if (translated_) {
        last_data_ = *translated_;
        translated_.reset();
    } else {
        last_data_ = received_.front();
        received_.pop_front();
        if (untranslate_readout_ && flight_ == Flight::kReadOut)
            last_data_ = untranslated(last_data_, is_transfer_byte);
    }
    return last_data_;
}

void SerioPorts::write_byte(uint8_t value) {
    last_write_went_out_ = false;
    {
        std::lock_guard lock(mutex_);
        if (!failure_.empty()) return;
        // Whatever came before this byte went out cannot be its answer.
        received_.clear();
        flight_ = Flight::kExchange;
    }
    // One byte a call: the driver takes at most 32, and the keypad answers each on its own.
    for (;;) {
        ssize_t n = write(fd_.get(), &value, 1);
        if (n == 1) {
            last_write_went_out_ = true;
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p = {fd_.get(), POLLOUT, 0};
            if (poll(&p, 1, kWriteWaitMs) > 0 && (p.revents & POLLOUT)) continue;
        }
        fail(n < 0 ? errno : EIO);
        return;
    }
}

void SerioPorts::set_irq_mask(uint8_t value) {
    bool was_masked = irq_mask_ & kIrq1;
    bool masked = value & kIrq1;
    irq_mask_ = value;
    if (was_masked == masked) return;
    std::lock_guard lock(mutex_);
    if (reception_ == Reception::kReadOut) {
        // What follows the request's answers is the stream, the program's: kept while IRQ1 is
        // let go between the exchanges and their reception, ready once it is held off again.
        flight_ = masked ? Flight::kReadOut : Flight::kReadOutArmed;
        return;
    }
    drop_unclaimed();
    flight_ = masked && reception_ == Reception::kCapture ? Flight::kCapture : Flight::kNone;
}

// With mutex_ held. What came while nothing was in flight, and what is left of an exchange, a
// read-out or a capture (a late answer, the rest of a key's codes, its break code), the keyboard
// handling takes.
void SerioPorts::drop_unclaimed() {
    received_.clear();
    translated_.reset();
    translator_.reset();
}

void SerioPorts::receive(Reception reception) {
    std::lock_guard lock(mutex_);
    reception_ = reception;
    drop_unclaimed();
    flight_ = Flight::kNone;
}

uint8_t SerioPorts::in(uint16_t port) {
    switch (port) {
        case kPortStatus: {
            std::lock_guard lock(mutex_);
            return byte_ready() ? kOutputBufferFull : 0;
        }
        case kPortData:
            return take_byte();
        case kPortIrqMask:
            return irq_mask_;
        case kPortSystemControl:
            return system_control_;
        default:
            return 0xFF;
    }
}

void SerioPorts::out(uint16_t port, uint8_t value) {
    switch (port) {
        case kPortData:
            write_byte(value);
            break;
        case kPortIrqMask:
            set_irq_mask(value);
            break;
        case kPortSystemControl:
            system_control_ = value;
            break;
        default:
            break;
    }
}

}  // namespace platform
