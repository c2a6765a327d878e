// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/unique_fd.h"

namespace {

using platform::UniqueFd;

bool is_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

int open_null() {
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, ClosesWhatItHoldsWhenItGoesAndKeepsErrno) {
    int fd = open_null();
    ASSERT_GE(fd, 0);
    {
        UniqueFd held(fd);
        EXPECT_TRUE(held);
        EXPECT_EQ(held.get(), fd);
        // The reason a function gives up with must survive the close on its way out.
        errno = ENOSPC;
    }
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(is_open(fd));
    EXPECT_FALSE(UniqueFd());
    EXPECT_FALSE(UniqueFd(-1));
}

TEST(UniqueFd, AMoveHandsTheDutyOnAndClosesWhatTheTargetHeld) {
    int first = open_null(), second = open_null();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    UniqueFd a(first), b(second);
    UniqueFd c(std::move(a));
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): what a move leaves behind is the point
    EXPECT_EQ(c.get(), first);
    b = std::move(c);
    EXPECT_FALSE(is_open(second));
    EXPECT_TRUE(is_open(first));
    EXPECT_EQ(b.get(), first);
    b = UniqueFd();
    EXPECT_FALSE(is_open(first));
}

TEST(UniqueFd, ReleaseAndResetHandOverAndTakeOver) {
    int first = open_null(), second = open_null();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    UniqueFd held(first);
    held.reset(second);
    EXPECT_FALSE(is_open(first));
    held.reset(second);  // the one it holds already stays open
    EXPECT_TRUE(is_open(second));
    EXPECT_EQ(held.release(), second);
    EXPECT_FALSE(held);
    EXPECT_TRUE(is_open(second));
    close(second);
}

TEST(UniqueFd, CloseSaysWhetherTheCloseHeld) {
    UniqueFd none;
    EXPECT_TRUE(none.close());
    UniqueFd good(open_null());
    int fd = good.get();
    EXPECT_TRUE(good.close());
    EXPECT_FALSE(good);
    EXPECT_FALSE(is_open(fd));
    // A descriptor that is no longer the holder's: the failing close is reported, with errno.
    UniqueFd gone(open_null());
    ASSERT_TRUE(gone);
    close(gone.get());
    errno = 0;
    EXPECT_FALSE(gone.close());
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(gone);
}

}  // namespace
