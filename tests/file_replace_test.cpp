#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "files/file_replace.h"
#include "support/temp_dir.h"

namespace {

// Big enough that a writer spends most of its time between creating its temporary file and the
// rename.
const std::vector<uint8_t> kBigFile(32 << 20, 0x41);

// The name events of one folder, in the order they came.
class FolderWatch {
  public:
    explicit FolderWatch(const std::string& folder) {
        fd_ = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch() { close(fd_); }
    // Waits for the next event; "create NAME" or "moved NAME".
    std::string next() {
        alignas(inotify_event) char buffer[4096];
        if (pending_.empty()) {
            ssize_t n = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                auto* event = reinterpret_cast<inotify_event*>(buffer + at);
                pending_.push_back(std::string(event->mask & IN_CREATE ? "create " : "moved ") +
                                   event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (pending_.empty()) return "";
        std::string event = pending_.front();
        pending_.erase(pending_.begin());
        return event;
    }

  private:
    int fd_;
    std::vector<std::string> pending_;
};

TEST(FileReplace, ANewFileAppearsOnlyByItsRename) {
    WorkingTempDir dir;
    FolderWatch watch(dir.path());
    ASSERT_EQ(write_file_replacing("shop.kmp", kBigFile.data(), 4096), FILE_WRITE_OK);
    std::string created = watch.next();
    EXPECT_EQ(created.substr(0, 17), "create .shop.kmp.") << created;
    EXPECT_EQ(watch.next(), "moved shop.kmp");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"shop.kmp"});
}

TEST(FileReplace, AnEndSignalDuringTheWriteLeavesTheOldFileOrNoneAndNoTemporaryFile) {
    for (bool old_file : {false, true}) {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            WorkingTempDir dir;
            const std::vector<uint8_t> old(100, 'o');
            if (old_file) write_file("shop.kmp", old);
            FolderWatch watch(dir.path());
            pid_t child = fork();
            if (child == 0) {
                write_file_replacing("shop.kmp", kBigFile.data(), kBigFile.size());
                _exit(0);
            }
            std::string created = watch.next();  // the temporary file is there: the write is on
            kill(child, sig);
            int status = 0;
            waitpid(child, &status, 0);
            SCOPED_TRACE(std::string(old_file ? "old file, " : "new file, ") + strsignal(sig));
            EXPECT_EQ(created.substr(0, 17), "create .shop.kmp.") << created;
            ASSERT_TRUE(WIFSIGNALED(status)) << "the write finished before the signal came";
            EXPECT_EQ(WTERMSIG(status), sig);
            if (old_file) {
                EXPECT_EQ(dir.names(), std::vector<std::string>{"shop.kmp"});
                EXPECT_EQ(read_file("shop.kmp"), old);
            } else {
                EXPECT_TRUE(dir.names().empty()) << dir.names()[0];
            }
        }
    }
}

}  // namespace
