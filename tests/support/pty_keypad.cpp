// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pty_keypad.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/pc/scan_translation.h"
#include "platform/ports/serio_sysfs.h"
#include "sim/keypad.h"

namespace {

// Serves a simulated keypad over a pty from a forked process and describes the pty in a sysfs tree
// made for it. The constructor prepares the memory file, pty, tree and pipes, then forks; serve()
// passes each byte from the program to the keypad and queues the replies in Outgoing, which sends
// them at the line's pace. After the fork the two processes share no variables: commands go
// through pipes, results come back in files. finish() must therefore end the child before it reads
// them.
constexpr int kDriverQueue = 63;
constexpr int64_t kLineByteUs = 1000;
constexpr int64_t kQuickLineByteUs = 100;

// mkstemp creates the file to reserve its name, so an empty file exists when this returns.
std::string temporary_file(const char* name) {
    std::string path = ::testing::TempDir() + name + "-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) abort();
    close(fd);
    return path;
}

// Goes on after a short write or an interrupting signal; on other errors it gives up silently and
// the remaining bytes are not written.
void write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

int64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

// What the keypad has to send, each byte at its time: 1 ms apart on a paced line, where a byte
// that finds the driver's queue full is lost; 100 us apart on the quick line that most tests use,
// which waits while half the queue is taken, so that a test never loses bytes to a loaded machine.
class Outgoing {
  public:
    Outgoing(int master, int slave, bool paced)
        : master_(master),
          slave_(slave),
          paced_(paced),
          byte_us_(paced ? kLineByteUs : kQuickLineByteUs) {}

    void add(const std::vector<uint8_t>& bytes) {
        // Only an idle line starts its timing anew. Bytes added behind others keep the pace
        // already running.
        if (queue_.empty()) due_us_ = now_us() + byte_us_;
        queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    }
    // How long to wait for the next byte to be due; nullptr for as long as it takes.
    const timespec* wait() {
        if (queue_.empty()) return nullptr;
        int64_t left = std::max<int64_t>(0, due_us_ - now_us());
        // Splits microseconds into seconds and nanoseconds: 1500 us left gives 0 s and 1500000 ns.
        wait_ = {static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
        return &wait_;
    }
    void send_due() {
        while (!queue_.empty() && now_us() >= due_us_) {
            int waiting = 0;
            // Counts what the program has not read yet, as seen from the slave side; this stands
            // for the fill of the driver's queue.
            ioctl(slave_, FIONREAD, &waiting);
            // Half of 63 is 31 in integer division: with 31 bytes waiting the quick line puts the
            // byte off by one step and keeps it queued.
            if (!paced_ && waiting >= kDriverQueue / 2) {
                due_us_ += byte_us_;
                return;
            }
            // A paced line does not wait: at 63 unread bytes the byte is counted as dropped, and
            // its time slot is used up all the same.
            if (waiting >= kDriverQueue)
                ++dropped_;
            else
                write_all(master_, &queue_.front(), 1);
            queue_.pop_front();
            // Steps from the due time and not from the present, so a late wake-up is made good by
            // sending several bytes in one call.
            due_us_ += byte_us_;
        }
    }
    long dropped() const { return dropped_; }

  private:
    int master_;
    int slave_;
    bool paced_;
    int64_t byte_us_;
    std::deque<uint8_t> queue_;
    int64_t due_us_ = 0;
    timespec wait_ = {};
    long dropped_ = 0;
};

}  // namespace

FakeSerioSysfs::FakeSerioSysfs(const std::string& device, const char* type)
    : root_(temporary_file("sysfs")) {
    namespace fs = std::filesystem;
    // The root has to be a folder, so the file that reserved the name makes way for it.
    unlink(root_.c_str());
    fs::path port = fs::path(root_) / "bus" / "serio" / "devices" / "serio0";
    fs::create_directories(port / "misc" / "serio_raw0");
    fs::create_directories(port / "id");
    struct stat st;
    if (stat(device.c_str(), &st) != 0) abort();
    // The device's numbers in sysfs form: a slave with major 136 and minor 4 gives "136:4". They
    // come from stat(), so the pty must exist by now.
    std::ofstream(port / "misc" / "serio_raw0" / "dev")
        << major(st.st_rdev) << ":" << minor(st.st_rdev) << "\n";
    std::ofstream(port / "id" / "type") << type << "\n";
    std::ofstream(port / "description") << "i8042 KBD port\n";
    platform::set_sysfs_root(root_);
}

FakeSerioSysfs::~FakeSerioSysfs() {
    platform::set_sysfs_root("/sys");
    std::filesystem::remove_all(root_);
}

PtyKeypad::PtyKeypad(const sim::Memory& memory, const PtyLine& line)
    : memory_file_(temporary_file("pty-keypad")),
      received_file_(temporary_file("pty-received")),
      dropped_file_(temporary_file("pty-dropped")) {
    std::string error;
    if (!sim::save_memory_file(memory_file_, memory, &error)) abort();
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) abort();
    device_ = ptsname(master);
    sysfs_.emplace(device_, line.port_type);
    // Raw both ways: no echo, no line editing, no flow control, no output processing.
    termios raw;
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    int stop[2], keys[2];
    if (pipe(stop) != 0 || pipe(keys) != 0) abort();
    server_ = fork();
    if (server_ < 0) abort();
    if (server_ == 0) {
        // The child must drop its copies of the write ends. While it held one for the stop pipe,
        // the parent's close would not show up as a hang-up and the loop would not end.
        close(stop[1]);
        close(keys[1]);
        serve(line, master, stop[0], keys[0]);
        // Leaves without exit handlers and without flushing stdio buffers inherited from the test
        // process, whose output would otherwise appear twice.
        _exit(0);
    }
    // Only the keypad's process holds the master, so the port goes away when it lets go.
    close(master);
    close(stop[0]);
    close(keys[0]);
    stop_ = stop[1];
    keys_ = keys[1];
}

// Runs in the keypad's process until the stop pipe closes.
void PtyKeypad::serve(PtyLine line, int master, int stop, int keys) {
    // Sets the timer slack to 1 ns; the usual 50 us would be half of a quick line's 100 us step.
    prctl(PR_SET_TIMERSLACK, 1UL);
    // Holding the slave open keeps the master readable before and after the program's turn.
    int slave = open(device_.c_str(), O_RDWR | O_NOCTTY);
    int received = open(received_file_.c_str(), O_WRONLY | O_TRUNC);
    std::string error;
    std::unique_ptr<sim::MemoryFile> file = sim::MemoryFile::open(memory_file_, &error);
    if (!file) abort();
    sim::Keypad keypad(std::move(file), line.fault);
    Outgoing outgoing(master, slave, line.paced);
    long count = 0;
    for (;;) {
        pollfd fds[3] = {{stop, POLLIN, 0}, {keys, POLLIN, 0}, {master, POLLIN, 0}};
        // ppoll takes a timeout finer than a millisecond, which the 100 us steps need. Once the
        // port has hung up only the two pipes are watched.
        int ready = ppoll(fds, master >= 0 ? 3 : 2, outgoing.wait(), nullptr);
        if (ready < 0 && errno == EINTR) continue;
        // Any event on the stop pipe ends the loop, as its closing shows as POLLHUP. Bytes still
        // queued for the program are then not sent.
        if (ready < 0 || fds[0].revents) break;
        uint8_t bytes[64];
        if (fds[1].revents & POLLIN) {
            ssize_t n = read(keys, bytes, sizeof bytes);
            if (n > 0) outgoing.add({bytes, bytes + n});
        }
        // Reads a single byte per turn, so that each is recorded, counted and answered on its own.
        if (master >= 0 && (fds[2].revents & POLLIN) && read(master, bytes, 1) == 1) {
            write_all(received, bytes, 1);
            // The count starts at 1, so the default hang_up_at of 0 never matches. The byte that
            // matches is recorded but does not reach the keypad.
            if (++count == line.hang_up_at) {
                close(master);
                close(slave);
                master = slave = -1;
                continue;
            }
            std::vector<uint8_t> reply;
            if (std::optional<uint8_t> answer = keypad.receive(bytes[0])) reply.push_back(*answer);
            std::vector<uint8_t> readout = keypad.take_readout();
            // With readout_insert_at 0 the extra bytes come before the stream, with the stream's
            // own length behind it; a shorter stream stays unchanged.
            if (!readout.empty() && line.readout_insert_at >= 0 &&
                static_cast<size_t>(line.readout_insert_at) <= readout.size())
                readout.insert(readout.begin() + line.readout_insert_at,
                               line.readout_insert.begin(), line.readout_insert.end());
            reply.insert(reply.end(), readout.begin(), readout.end());
            // Translates after the insertion, so the inserted bytes are translated with the answer
            // and the read-out.
            if (std::string(line.port_type) == "06")
                for (uint8_t& byte : reply) byte = platform::controller_translation(byte);
            outgoing.add(reply);
        }
        if (master >= 0) outgoing.send_due();
    }
    // The count lives in the child's memory, so a file carries it to finish().
    std::ofstream(dropped_file_) << outgoing.dropped();
    close(received);
    if (slave >= 0) close(slave);
}

void PtyKeypad::press(const std::vector<uint8_t>& bytes) {
    write_all(keys_, bytes.data(), bytes.size());
}

// May be called again: the descriptors are -1 after the first call, so a later one only reads the
// file again. The destructor relies on this.
std::vector<uint8_t> PtyKeypad::finish() {
    if (stop_ >= 0) {
        close(stop_);
        close(keys_);
        stop_ = keys_ = -1;
        int status;
        // Waiting for the child makes sure that both result files are complete before they are
        // read.
        waitpid(server_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream(dropped_file_) >> dropped_;
    }
    std::ifstream file(received_file_, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    return {bytes.begin(), bytes.end()};
}

PtyKeypad::~PtyKeypad() {
    finish();
    unlink(memory_file_.c_str());
    unlink(received_file_.c_str());
    unlink(dropped_file_.c_str());
}
