// SPDX-License-Identifier: GPL-3.0-or-later
// One open file descriptor and the duty to close it: closed when its holder goes, handed on by a
// move or by release(). Closing on the way out keeps errno, so that the reason of the failure
// that made a function give up is the one its caller sees. Where the close itself may fail and
// that matters (the last error of a file written may only show there), close() says so.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // The descriptor, no longer closed here.
    int release() { return std::exchange(fd_, -1); }

    // Closes the one held, whose close decides nothing, and holds `fd` from now on.
    void reset(int fd = -1) {
        if (fd_ >= 0 && fd_ != fd) {
            int reason = errno;
            ::close(fd_);
            errno = reason;
        }
        fd_ = fd;
    }

    // Closes the one held; false, with errno set, where the close failed.
    bool close() {
        int fd = release();
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_ = -1;
};

}  // namespace platform
