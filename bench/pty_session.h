// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a pseudo terminal, as a user's terminal runs it: keys go in as the bytes a
// terminal sends, and what the program writes back is counted.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

class PtySession {
  public:
    PtySession() = default;
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    ~PtySession() { stop(); }

    // Starts `binary` with `args` at cols x rows under TERM=xterm-256color in a UTF-8 locale.
    bool start(const char* binary, const std::vector<std::string>& args, int cols = 80,
               int rows = 25) {
        winsize size = {};
        size.ws_col = static_cast<unsigned short>(cols);
        size.ws_row = static_cast<unsigned short>(rows);
        pid_ = forkpty(&fd_, nullptr, nullptr, &size);
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(binary));
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(binary, argv.data());
            _exit(127);
        }
        return true;
    }

    void send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // Reads until the program has been quiet for quiet_ms (or limit_ms have passed); returns
    // the number of bytes it wrote meanwhile, which last_output() then holds.
    size_t settle(int quiet_ms = 150, int limit_ms = 5000) {
        output_.clear();
        using clock = std::chrono::steady_clock;
        auto deadline = clock::now() + std::chrono::milliseconds(limit_ms);
        size_t total = 0;
        char chunk[4096];
        while (clock::now() < deadline) {
            pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, quiet_ms) <= 0) break;
            ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) break;
            total += static_cast<size_t>(n);
            output_.append(chunk, static_cast<size_t>(n));
        }
        return total;
    }

    // Reads until `text` has appeared in what the program wrote since the last settle() or
    // read_until(); false after limit_ms.
    bool read_until(const std::string& text, int limit_ms) {
        using clock = std::chrono::steady_clock;
        auto deadline = clock::now() + std::chrono::milliseconds(limit_ms);
        char chunk[4096];
        while (output_.find(text) == std::string::npos) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
            pollfd p = {fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return false;
            output_.append(chunk, static_cast<size_t>(n));
        }
        return true;
    }

    // The program's exit status once it has ended on its own within limit_ms; -1 otherwise.
    int wait_exit(int limit_ms) {
        int status = 0;
        for (int waited = 0; waited < limit_ms; waited += 10) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

    pid_t pid() const { return pid_; }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(10000);
            if (waitpid(pid_, nullptr, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

    const std::string& last_output() const { return output_; }

  private:
    std::string output_;
    pid_t pid_ = -1;
    int fd_ = -1;
};
