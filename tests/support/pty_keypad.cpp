#include "support/pty_keypad.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "sim/keypad.h"

namespace {

std::string temporary_file(const char* name) {
    std::string path = ::testing::TempDir() + name + "-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) abort();
    close(fd);
    return path;
}

void write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

PtyKeypad::PtyKeypad(const sim::Memory& memory, sim::Fault fault)
    : memory_file_(temporary_file("pty-keypad")), received_file_(temporary_file("pty-received")) {
    std::string error;
    if (!sim::save_memory_file(memory_file_, memory, &error)) abort();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) abort();
    device_ = ptsname(master_);
    // Raw both ways: no echo, no line editing, no flow control, no output processing.
    termios raw;
    tcgetattr(master_, &raw);
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
    int stop[2];
    if (pipe(stop) != 0) abort();
    server_ = fork();
    if (server_ < 0) abort();
    if (server_ == 0) {
        close(stop[1]);
        serve(memory, fault, stop[0]);
        _exit(0);
    }
    close(stop[0]);
    stop_ = stop[1];
}

// Runs in the keypad's process until the stop pipe closes.
void PtyKeypad::serve(const sim::Memory& memory, sim::Fault fault, int stop) {
    // Holding the slave open keeps the master readable before and after the program's turn.
    int slave = open(device_.c_str(), O_RDWR | O_NOCTTY);
    int received = open(received_file_.c_str(), O_WRONLY | O_TRUNC);
    sim::Keypad keypad(memory, fault, memory_file_);
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        uint8_t byte;
        if (read(master_, &byte, 1) != 1) continue;
        write_all(received, &byte, 1);
        if (std::optional<uint8_t> answer = keypad.receive(byte)) write_all(master_, &*answer, 1);
        std::vector<uint8_t> readout = keypad.take_readout();
        write_all(master_, readout.data(), readout.size());
    }
    close(received);
    close(slave);
}

std::vector<uint8_t> PtyKeypad::finish() {
    if (stop_ >= 0) {
        close(stop_);
        stop_ = -1;
        int status;
        waitpid(server_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::ifstream file(received_file_, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    return {bytes.begin(), bytes.end()};
}

PtyKeypad::~PtyKeypad() {
    finish();
    close(master_);
    unlink(memory_file_.c_str());
    unlink(received_file_.c_str());
}
