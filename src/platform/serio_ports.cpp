#include "platform/serio_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/frontend.h"

namespace platform {
namespace {

constexpr uint8_t kOutputBufferFull = 0x01;
constexpr size_t kQueueLimit = 256;
constexpr int kTightPollWaitMs = 10;

}  // namespace

std::unique_ptr<SerioPorts> SerioPorts::open(const std::string& device, std::string* error) {
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = device + ": " + strerror(errno);
        return nullptr;
    }
    std::unique_ptr<SerioPorts> ports(new SerioPorts(fd));
    // Bytes from before the start (keys pressed on the keypad) would be taken for answers.
    ports->read_ready_bytes();
    ports->received_.clear();
    return ports;
}

SerioPorts::~SerioPorts() {
    close(fd_);
}

bool SerioPorts::readable() const {
    pollfd p = {fd_, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    return ready > 0 && (p.revents & POLLIN);
}

void SerioPorts::wait_readable() {
    // The screen is shown and an end signal taken while the wait goes on.
    frontend().present();
    pollfd p = {fd_, POLLIN, 0};
    int ready = poll(&p, 1, kTightPollWaitMs);
    if (ready <= 0) return;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))  // gone: nothing will come, poll won't wait
        clock().sleep_us(kTightPollWaitMs * 1000);
    else
        read_ready_bytes();
}

void SerioPorts::read_ready_bytes() {
    while (received_.size() < kQueueLimit && readable()) {
        uint8_t byte;
        ssize_t n = read(fd_, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return;  // the device is gone; no answer will come
        received_.push_back(byte);
    }
}

uint8_t SerioPorts::in(uint16_t port) {
    switch (port) {
        case kPortStatus: {
            if (received_.empty()) read_ready_bytes();
            // A capture polls without a pause and without a time limit: it waits here for the
            // byte instead of spinning. The answer waits pause between polls and never wait here.
            if (received_.empty() && pause_count() == pauses_at_empty_poll_) wait_readable();
            if (received_.empty()) pauses_at_empty_poll_ = pause_count();
            return received_.empty() ? 0 : kOutputBufferFull;
        }
        case kPortData:
            if (received_.empty()) read_ready_bytes();
            if (!received_.empty()) {
                last_data_ = received_.front();
                received_.pop_front();
            }
            return last_data_;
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
            // A byte the device does not take is never answered; the answer wait tells.
            while (write(fd_, &value, 1) < 0 && errno == EINTR) {
            }
            break;
        case kPortIrqMask:
            irq_mask_ = value;
            break;
        case kPortSystemControl:
            system_control_ = value;
            break;
        default:
            break;
    }
}

}  // namespace platform
