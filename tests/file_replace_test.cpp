// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/file_replace.h"
#include "platform/os/safe_path.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::vector<uint8_t> kNew(4096, 'n');
const std::vector<uint8_t> kOld(100, 'o');
constexpr uid_t kNobody = 65534;

// lstat looks at the name itself, so a link would give its own mode and not its target's. If the
// call fails, st stays zeroed and the result is 0, which matches no expected mode below.
mode_t mode_of(const std::string& name) {
    struct stat st = {};
    lstat(name.c_str(), &st);
    return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class ScopedUmask {
  public:
    // umask() sets the new mask and returns the previous one, so a single call does both. The
    // destructor restores it even when an ASSERT leaves the test early.
    explicit ScopedUmask(mode_t mask) : before_(umask(mask)) {}
    ~ScopedUmask() { umask(before_); }

  private:
    mode_t before_;
};

// A new shared file gets 0666 less the umask: 022 gives 0644 and 002 gives 0664. A new private one
// gets 0600. With an old file there, neither the umask nor the access argument counts: its mode is
// kept less the bits 06000, so 04755 becomes 0755, and 0664 stays 0664 even under umask 077.
TEST(FileReplace, NewFilesGetWhatTheUmaskLeavesAndReplacedOnesKeepTheirModeWithoutSetId) {
    struct Case {
        mode_t umask;
        FileAccess access;
        int old_mode;  // -1: no old file
        mode_t expected;
    } cases[] = {
        {022, FILE_SHARED, -1, 0644},    {077, FILE_SHARED, -1, 0600},
        {002, FILE_SHARED, -1, 0664},    {022, FILE_PRIVATE, -1, 0600},
        {027, FILE_PRIVATE, -1, 0600},   {0177, FILE_PRIVATE, -1, 0600},
        {022, FILE_SHARED, 0640, 0640},  {077, FILE_SHARED, 0664, 0664},
        {022, FILE_SHARED, 04755, 0755}, {022, FILE_PRIVATE, 02775, 0775},
        {022, FILE_SHARED, 06711, 0711},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "umask " << std::oct << c.umask << ", old mode " << c.old_mode
                     << (c.access == FILE_PRIVATE ? ", private" : ""));
        WorkingTempDir dir;
        if (c.old_mode >= 0) {
            write_file("shop.kmp", kOld);
            chmod("shop.kmp", static_cast<mode_t>(c.old_mode));
        }
        // Set after the old file is in place, so that it affects the write under test and not the
        // preparation. Being declared after dir, it is destroyed first, and dir goes under the
        // former umask.
        ScopedUmask mask(c.umask);
        ASSERT_EQ(write_file_replacing("shop.kmp", kNew.data(), kNew.size(), c.access),
                  FILE_WRITE_OK);
        EXPECT_EQ(mode_of("shop.kmp"), c.expected);
        EXPECT_EQ(read_file("shop.kmp"), kNew);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"shop.kmp"});
    }
}

TEST(FileReplace, AsRootAReplacedFileStaysItsOwnersAndLosesSetUid) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: only root can give a file to another user";
    WorkingTempDir dir;
    write_file("tool", kOld);
    // chown comes before chmod because Linux drops the set-uid bit of an executable file when its
    // owner changes; the other way round the test would start without the bit it is about.
    ASSERT_EQ(chown("tool", kNobody, kNobody), 0);
    ASSERT_EQ(chmod("tool", 04755), 0);
    ASSERT_EQ(write_file_replacing("tool", kNew.data(), kNew.size()), FILE_WRITE_OK);
    struct stat st = {};
    ASSERT_EQ(stat("tool", &st), 0);
    EXPECT_EQ(st.st_uid, kNobody) << "root's copy became root's";
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "a set-uid file of nobody became set-uid root";
    EXPECT_EQ(read_file("tool"), kNew);
}

// A link that someone else planted is not followed, at the name or on the way; one of the
// program's own user is; a new file is never made through a link.
TEST(FileReplace, ALinkPlantedInASharedFolderLeavesItsTargetUntouched) {
    WorkingTempDir dir;
    const std::vector<uint8_t> victim(10, 'v');
    write_file("victim", victim);
    ASSERT_EQ(mkdir("shared", 01777), 0);
    // mkdir cuts its mode by the umask, 01777 to 01755 under 022, so the mode is set again to make
    // the folder writable for all users.
    ASSERT_EQ(chmod("shared", 01777), 0);
    // A relative link target is looked up from the link's own folder, where "victim" would mean
    // shared/victim, so the path is absolute.
    std::string victim_path = dir.path() + "/victim";

    // New files: a link at the name, dangling or not, is a name taken.
    ASSERT_EQ(symlink(victim_path.c_str(), "shared/backup.txt"), 0);
    ASSERT_EQ(symlink((dir.path() + "/made").c_str(), "shared/dangling.txt"), 0);
    for (const char* name : {"shared/backup.txt", "shared/dangling.txt"}) {
        EXPECT_EQ(write_new_file(name, kNew.data(), kNew.size()), FILE_WRITE_ERROR) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    EXPECT_FALSE(fs::exists("made"));
    EXPECT_EQ(read_file("victim"), victim);

    // The program's own link is followed: the file it names is replaced and the link stays.
    ASSERT_EQ(write_file_replacing("shared/backup.txt", kNew.data(), kNew.size()), FILE_WRITE_OK);
    EXPECT_EQ(read_file("victim"), kNew);
    EXPECT_TRUE(fs::is_symlink("shared/backup.txt"));
    write_file("victim", victim);

    if (geteuid() != 0) GTEST_SKIP() << "needs root: a link of another user cannot be made";
    // Another user's link, at the name or anywhere on the way, in a sticky folder or not, and
    // whoever owns the folder: refused, naming the link.
    ASSERT_EQ(mkdir("secrets", 0700), 0);
    write_file("secrets/key", victim);
    ASSERT_EQ(mkdir("plain", 0755), 0);
    ASSERT_EQ(symlink((dir.path() + "/secrets").c_str(), "shared/maps"), 0);
    ASSERT_EQ(symlink(victim_path.c_str(), "plain/backup.txt"), 0);
    ASSERT_EQ(symlink("../shared/maps", "plain/maps"), 0);
    for (const char* link : {"shared/backup.txt", "shared/maps", "plain/backup.txt"})
        ASSERT_EQ(lchown(link, kNobody, kNobody), 0) << link;
    // Linux's own protection in sticky folders lets a link be followed when link and folder have
    // the same owner. With both nobody's, the refusal has to come from the function under test.
    ASSERT_EQ(chown("shared", kNobody, kNobody), 0);
    struct Case {
        const char* name;
        const char* refused;  // the link the refusal names
    } cases[] = {
        {"shared/backup.txt", "shared/backup.txt"},
        {"shared/maps/key", "shared/maps"},
        {"plain/backup.txt", "plain/backup.txt"},
        {"plain/maps/key", "plain/../shared/maps"},  // root's link, then nobody's
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(write_file_replacing(c.name, kNew.data(), kNew.size()), FILE_CANNOT_OPEN)
            << c.name;
        EXPECT_EQ(errno, platform::kErrorForeignLink) << c.name;
        // The text is asked for before write_new_file runs, since that call may set errno anew.
        // The link is named by the path walked to it: plain plus the target ../shared/maps gives
        // plain/../shared/maps.
        EXPECT_EQ(platform::error_text(errno),
                  std::string(c.refused) +
                      ": a symbolic link of another user (nobody, uid 65534), not followed");
        EXPECT_NE(write_new_file(c.name, kNew.data(), kNew.size()), FILE_WRITE_OK) << c.name;
    }
    EXPECT_EQ(read_file("victim"), victim);
    EXPECT_EQ(read_file("secrets/key"), victim);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"plain", "secrets", "shared", "victim"}));
    EXPECT_EQ(std::distance(fs::directory_iterator("secrets"), {}), 1);
}

// Whether `pid` has a file open that has no name yet in `folder`: the write is under way.
bool writes_unnamed_file(pid_t pid, const std::string& folder) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::string target = fs::read_symlink(fd.path(), ec).string();
        // Linux shows an open file that has no name with "(deleted)" after its path. rfind from
        // position 0 tests the prefix. The paths in /proc are resolved, so folder must be absolute
        // and free of links.
        if (target.rfind(folder + "/", 0) == 0 && target.find("(deleted)") != std::string::npos)
            return true;
    }
    return false;
}

TEST(FileReplace, AKillDuringTheWriteLeavesTheOldFileOrNoneAndNoOtherName) {
    // Big enough that the writer is caught between opening its file and naming it.
    const std::vector<uint8_t> big(64 << 20, 0x41);
    for (bool old_file : {false, true}) {
        for (int sig : {SIGKILL, SIGTERM}) {
            SCOPED_TRACE(std::string(old_file ? "old file, " : "new file, ") + strsignal(sig));
            WorkingTempDir dir;
            if (old_file) write_file("shop.kmp", kOld);
            pid_t child = fork();
            if (child == 0) {
                write_file_replacing("shop.kmp", big.data(), big.size());
                // _exit skips destructors and exit handlers, so the child does not run the
                // parent's clean-up a second time.
                _exit(0);
            }
            int status = 0;
            // waitpid with WNOHANG returns 0 while the child runs. If the child ends first, it is
            // reaped here and its exit status stays in status; the later waitpid then finds no
            // child and leaves it alone, so the ASSERT reports that the write was over too soon.
            while (!writes_unnamed_file(child, dir.path()) && waitpid(child, &status, WNOHANG) == 0)
                continue;
            kill(child, sig);
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the write finished before the signal came";
            if (old_file) {
                EXPECT_EQ(dir.names(), std::vector<std::string>{"shop.kmp"});
                EXPECT_EQ(read_file("shop.kmp"), kOld);
            } else {
                EXPECT_TRUE(dir.names().empty()) << dir.names()[0];
            }
        }
    }
}

TEST(FileReplace, WhatCannotBeReplacedFailsWithTheReasonAndLeavesNoFile) {
    WorkingTempDir dir;
    // Opening a FIFO for writing normally waits for a reader, and none comes here, so code that
    // simply opened it would hang the test.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    struct Case {
        const char* name;
        FileWriteResult result;
        int error;
    } cases[] = {
        {"fifo", FILE_CANNOT_OPEN, platform::kErrorNotRegular},  // refused, not waited for
        {"folder", FILE_CANNOT_OPEN, EISDIR},
        {"folder/", FILE_CANNOT_OPEN, EISDIR},
        {"missing/shop.kmp", FILE_CANNOT_OPEN, ENOENT},
        {"", FILE_CANNOT_OPEN, ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(write_file_replacing(c.name, kNew.data(), kNew.size()), c.result) << c.name;
        EXPECT_EQ(errno, c.error) << c.name << ": " << strerror(errno);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"fifo", "folder"}));
    EXPECT_TRUE(fs::is_empty("folder"));
}

}  // namespace
