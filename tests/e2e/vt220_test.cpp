// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a VT220 at the end of a serial line: a pty set to 9600 baud, read no faster
// than 9600 baud carries, and keys typed at a person's pace (0.4 s apart). A VT220 has no Alt key:
// the person types Esc and then the letter.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/x_terminal.h"

namespace {

constexpr int kBytesPerSecond = 960;  // 9600 baud, 10 bits a byte
constexpr int kPersonsPaceMs = 400;

class Vt220 {
  public:
    Vt220() {
        char folder[] = "/tmp/vrn718-vt220-XXXXXX";
        if (!mkdtemp(folder)) return;
        folder_ = folder;
        winsize size = {24, 80, 0, 0};
        termios line = {};
        cfmakeraw(&line);
        line.c_lflag |= ECHO | ICANON | ISIG;
        line.c_iflag |= ICRNL;
        line.c_oflag |= OPOST | ONLCR;
        cfsetispeed(&line, B9600);
        cfsetospeed(&line, B9600);
        pid_ = forkpty(&master_, nullptr, &line, &size);
        if (pid_ == 0) {
            std::string home = folder_;
            setenv("TERM", "vt220", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            setenv("HOME", home.c_str(), 1);
            unsetenv("TMUX");
            unsetenv("STY");
            execl(VRN718_BINARY, VRN718_BINARY, "--sim-memory", memory_file().c_str(), nullptr);
            _exit(127);
        }
    }
    ~Vt220() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // Takes in what the line has carried by now, at its pace, for `ms`.
    void listen(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd fd = {master_, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            char bytes[kBytesPerSecond / 10];
            ssize_t n = read(master_, bytes, sizeof bytes);
            if (n <= 0) return;
            output_.append(bytes, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    bool wait_for(const std::string& text, size_t from, int timeout_ms = 15000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (output_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            listen(100);
        }
        return true;
    }
    // Types `bytes` (one key) and lets a person's pause go by.
    void type(const std::string& bytes) {
        [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
        listen(kPersonsPaceMs);
    }
    void alt(char letter) {
        type("\033");
        type(std::string(1, letter));
    }
    int wait_for_exit(int timeout_ms) {
        for (int waited = 0; waited < timeout_ms; waited += 100) {
            listen(100);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }
    const std::string& output() const { return output_; }
    std::string memory_file() const { return folder_ + "/keypad.mem"; }

  private:
    std::string folder_;
    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
};

constexpr char kIdleText[] = "'ALT+X' to quit";

// Every window opened and left, a delay, a layer separator and Caps Lock stored, the keypad
// written and the program ended, each Alt command as Esc and its letter. The scan-code editor,
// where Esc starts a raw capture, is left with F10 once the help box offers it.
TEST(Vt220, APersonWithoutAnAltKeyReachesAndLeavesEveryWindow) {
    Vt220 vt220;
    ASSERT_TRUE(vt220.started());
    ASSERT_TRUE(vt220.wait_for("Keyboard memory left", 0, 30000)) << vt220.output();
    auto opens = [&vt220](char letter, const char* text) {
        size_t mark = vt220.output().size();
        vt220.alt(letter);
        return vt220.wait_for(text, mark);
    };
    auto back_on_the_map = [&vt220](size_t mark) { return vt220.wait_for(kIdleText, mark); };

    ASSERT_TRUE(opens('a', "Edit ASCII code mode")) << "Esc a opened no editor";
    vt220.type("x");
    vt220.alt('d');
    vt220.alt('e');
    size_t mark = vt220.output().size();
    vt220.alt('a');
    ASSERT_TRUE(back_on_the_map(mark)) << "Esc a did not end the ASCII editor";

    vt220.type("\033[C");  // Right
    bool f10_leaves = vt220.output().find("F10") != std::string::npos;
    if (f10_leaves) {
        ASSERT_TRUE(opens('n', "Edit scan code mode")) << "Esc n opened no editor";
        vt220.type("\033");
        vt220.type("\033[17~");  // F6
        mark = vt220.output().size();
        vt220.type("\033[21~");  // F10
        ASSERT_TRUE(back_on_the_map(mark)) << "F10 did not end the scan-code editor";
    }

    vt220.type("\033[C");
    ASSERT_TRUE(opens('p', "Caps(ALT+C)")) << "Esc p opened no editor";
    vt220.type("c");
    mark = vt220.output().size();
    vt220.type("\033");
    ASSERT_TRUE(back_on_the_map(mark)) << "Esc did not end the special-code editor";

    ASSERT_TRUE(opens('g', "Spacebar key to change")) << "Esc g opened no options window";
    mark = vt220.output().size();
    vt220.type("\033");
    ASSERT_TRUE(back_on_the_map(mark)) << "Esc did not end the options window";

    ASSERT_TRUE(opens('w', "Y/N")) << "Esc w asked nothing";
    mark = vt220.output().size();
    vt220.type("y");
    ASSERT_TRUE(vt220.wait_for("OK!", mark, 30000)) << "the keypad was not written";
    vt220.type(" ");
    vt220.alt('x');
    EXPECT_EQ(vt220.wait_for_exit(15000), 0) << "Esc x did not end the program";

    EXPECT_EQ(e2e::keypad_line(vt220.memory_file(), "A0"), "A0 ascii \"x\\d\\l\"");
    if (f10_leaves) {
        EXPECT_EQ(e2e::keypad_line(vt220.memory_file(), "B0"), "B0 scan 0B  # F6.");
    }
    EXPECT_EQ(e2e::keypad_line(vt220.memory_file(), "C0"), "C0 special Caps");
    // The boxes in the VT220's own line drawing, never as UTF-8.
    EXPECT_NE(vt220.output().find("\033(0"), std::string::npos);
    EXPECT_EQ(vt220.output().find("\xe2\x95"), std::string::npos);
}

}  // namespace
