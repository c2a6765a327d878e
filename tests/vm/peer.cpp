// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated keypad behind a PS/2 port of the kernel's own: it registers a port through
// /dev/userio and plays the keypad on it, paced as a PS/2 line is. An answer goes out about 1 ms
// after the byte it answers and stream bytes about 1 ms apart; a keypad never talks over the
// host, so what it still has to send waits behind the answer to a new byte.
//
//   vrn718_vm_peer [--memory FILE] [--received FILE] [--answer-us N] [--gap-us N]
//                  [--silent-from N] [--unplug-at N] [--stray-after N:XX,XX...] [--control FIFO]
//                  [--readout-insert N:XX,XX...] [--first-readout-insert N:XX,XX...]
//                  [--readout-trailing XX,XX...] [--readout-burst N] [--translate]
//                  [--restart-after N] [--late-answer N:MS] [--nak-at N]
//
// --received appends every byte taken from the host to FILE as it comes. --silent-from N answers
// nothing from the N-th byte on; --unplug-at N takes the N-th byte and then unregisters the port,
// as a pulled cable does. --stray-after N sends the given key bytes 2 ms after the answer to the
// N-th byte, as a key pressed between two commands. --restart-after N powers the keypad up again
// 3 ms after its answer to the N-th byte: it forgets the command under way and sends 0xAA, as
// one plugged in again does. --late-answer N:MS answers the N-th byte MS ms late, so that a signal
// can reach the program while that byte is in flight. --nak-at N answers 0xFE to the N-th byte.
// Lines written to the control FIFO:
// "send XX XX ..." sends key bytes; "unplug" unregisters the port.
// A keypad that misbehaves in its read-out: --readout-insert N puts the given bytes into every
// read-out stream after its first N bytes (noise on the line, or a key pressed mid-stream), and
// --first-readout-insert into the first stream only; --readout-trailing sends the bytes after
// the end of every stream;
// --readout-burst N sends the first N bytes of every stream at once, unpaced, holding every CPU
// meanwhile so that nothing else runs (as on a machine too loaded to take them in time).
// --translate declares the port an i8042 port whose controller translates (set 2 into set 1),
// and every byte the keypad sends goes through the controller's translation.
// On exit (SIGTERM, SIGINT, or the port unplugged) it prints how many bytes it took and the mean
// time of an exchange: from a byte taken to the next one, where only the answer went out between
// them (a read-out stream or key bytes in between make it no exchange).
#include <fcntl.h>
#include <linux/serio.h>
#include <linux/userio.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/pc/scan_translation.h"
#include "sim/keypad.h"
#include "sim/keypad_memory.h"

namespace {

constexpr int64_t kStrayDelayUs = 2000;
constexpr int64_t kRestartDelayUs = 3000;
constexpr uint8_t kPoweredUp = 0xAA;

volatile sig_atomic_t g_stop = 0;

void on_stop(int) {
    g_stop = 1;
}

int64_t now_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

[[noreturn]] void die(const std::string& message) {
    fprintf(stderr, "vrn718_vm_peer: %s\n", message.c_str());
    exit(2);
}

// "1C,F0,1C" or "1C F0 1C".
std::vector<uint8_t> parse_bytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\n') {
            word += text[i];
            continue;
        }
        if (word.empty()) continue;
        char* end;
        unsigned long value = strtoul(word.c_str(), &end, 16);
        if (*end || value > 0xFF) die("bad byte '" + word + "'");
        bytes.push_back(static_cast<uint8_t>(value));
        word.clear();
    }
    return bytes;
}

long parse_count(const char* text) {
    char* end;
    long value = strtol(text, &end, 10);
    if (*end || value < 1) die(std::string("bad count '") + text + "'");
    return value;
}

struct Settings {
    std::string memory_file;
    std::string received_file;
    std::string control_fifo;
    int64_t answer_us = 1000;
    int64_t gap_us = 1000;
    long silent_from = 0;
    long unplug_at = 0;
    long stray_after = 0;
    std::vector<uint8_t> stray;
    long readout_insert_at = -1;
    std::vector<uint8_t> readout_insert;
    long first_readout_insert_at = -1;
    std::vector<uint8_t> first_readout_insert;
    std::vector<uint8_t> readout_trailing;
    long readout_burst = 0;
    bool translate = false;
    long restart_after = 0;
    long late_answer_at = 0;
    int64_t late_answer_us = 0;
    long nak_at = 0;
};

// "N:XX,XX..." into N and the bytes.
std::pair<long, std::vector<uint8_t>> parse_count_and_bytes(const char* option,
                                                            std::string_view spec) {
    size_t colon = spec.find(':');
    if (colon == std::string_view::npos) die(std::string(option) + " takes N:XX,XX...");
    return {parse_count(std::string(spec.substr(0, colon)).c_str()),
            parse_bytes(spec.substr(colon + 1))};
}

Settings parse_settings(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        if (name == "--translate") {
            s.translate = true;
            continue;
        }
        if (i + 1 == argc) die("option '" + std::string(name) + "' needs a value");
        const char* value = argv[++i];
        if (name == "--memory") {
            s.memory_file = value;
        } else if (name == "--received") {
            s.received_file = value;
        } else if (name == "--control") {
            s.control_fifo = value;
        } else if (name == "--answer-us") {
            s.answer_us = parse_count(value);
        } else if (name == "--gap-us") {
            s.gap_us = parse_count(value);
        } else if (name == "--silent-from") {
            s.silent_from = parse_count(value);
        } else if (name == "--unplug-at") {
            s.unplug_at = parse_count(value);
        } else if (name == "--stray-after") {
            std::tie(s.stray_after, s.stray) = parse_count_and_bytes("--stray-after", value);
        } else if (name == "--readout-insert") {
            std::tie(s.readout_insert_at, s.readout_insert) =
                parse_count_and_bytes("--readout-insert", value);
        } else if (name == "--first-readout-insert") {
            std::tie(s.first_readout_insert_at, s.first_readout_insert) =
                parse_count_and_bytes("--first-readout-insert", value);
        } else if (name == "--readout-trailing") {
            s.readout_trailing = parse_bytes(value);
        } else if (name == "--restart-after") {
            s.restart_after = parse_count(value);
        } else if (name == "--nak-at") {
            s.nak_at = parse_count(value);
        } else if (name == "--late-answer") {
            std::string_view spec = value;
            size_t colon = spec.find(':');
            if (colon == std::string_view::npos) die("--late-answer takes N:MS");
            s.late_answer_at = parse_count(std::string(spec.substr(0, colon)).c_str());
            s.late_answer_us = parse_count(std::string(spec.substr(colon + 1)).c_str()) * 1000;
        } else if (name == "--readout-burst") {
            s.readout_burst = parse_count(value);
        } else {
            die("unknown option '" + std::string(name) + "'");
        }
    }
    return s;
}

// A new keypad, its memory kept in the memory file when there is one.
std::unique_ptr<sim::Keypad> make_keypad(const Settings& settings) {
    sim::Fault fault;
    if (settings.silent_from > 0) fault = {sim::Fault::kSilent, settings.silent_from};
    if (settings.nak_at > 0) fault = {sim::Fault::kNak, settings.nak_at};
    if (settings.memory_file.empty())
        return std::make_unique<sim::Keypad>(sim::new_keypad_memory(), fault);
    std::string error;
    std::unique_ptr<sim::MemoryFile> file = sim::MemoryFile::open(settings.memory_file, &error);
    if (!file) die(error);
    return std::make_unique<sim::Keypad>(std::move(file), fault);
}

class Peer {
  public:
    Peer(const Settings& settings, std::unique_ptr<sim::Keypad> keypad)
        : settings_(settings),
          keypad_(std::move(keypad)),
          userio_(open("/dev/userio", O_RDWR | O_CLOEXEC)) {
        if (userio_ < 0) die(std::string("/dev/userio: ") + strerror(errno));
        // The port type must be set before the port is registered.
        command(USERIO_CMD_SET_PORT_TYPE, settings.translate ? SERIO_8042_XL : SERIO_8042);
        command(USERIO_CMD_REGISTER, 0);
        if (!settings.received_file.empty()) {
            received_ = open(settings.received_file.c_str(),
                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (received_ < 0) die(settings.received_file + ": " + strerror(errno));
        }
        if (!settings.control_fifo.empty()) {
            // Read and write, so that a writer closing it never reads as its end.
            control_ = open(settings.control_fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (control_ < 0) die(settings.control_fifo + ": " + strerror(errno));
        }
    }

    void run(const sigset_t& waking_signals) {
        while (!g_stop && userio_ >= 0) {
            pollfd fds[2] = {{userio_, POLLIN, 0}, {control_, POLLIN, 0}};
            timespec wait{};
            timespec* timeout = nullptr;
            if (!pending_.empty()) {
                int64_t left = pending_.front().due_us - now_us();
                if (left < 0) left = 0;
                wait.tv_sec = left / 1000000;
                wait.tv_nsec = (left % 1000000) * 1000;
                timeout = &wait;
            }
            int ready = ppoll(fds, control_ >= 0 ? 2 : 1, timeout, &waking_signals);
            if (ready < 0) {
                if (errno == EINTR) continue;
                die(std::string("poll: ") + strerror(errno));
            }
            if (fds[0].revents & POLLIN) take_host_bytes();
            if (control_ >= 0 && (fds[1].revents & POLLIN)) take_control_lines();
            send_due_bytes();
        }
    }

    void print_summary() const {
        double mean_ms = exchanges_ > 0 ? static_cast<double>(exchange_us_) / 1000.0 /
                                              static_cast<double>(exchanges_)
                                        : 0.0;
        printf("peer: took %ld bytes; %ld exchanges of %.4f ms on average\n", taken_, exchanges_,
               mean_ms);
        fflush(stdout);
    }

  private:
    struct Pending {
        int64_t due_us;
        uint8_t byte;
        bool burst = false;  // goes out with the bytes around it, at once
    };

    void command(uint8_t type, uint8_t data) {
        userio_cmd cmd = {type, data};
        if (write(userio_, &cmd, sizeof cmd) != sizeof cmd)
            die(std::string("/dev/userio: ") + strerror(errno));
    }

    void take_host_bytes() {
        uint8_t bytes[16];
        ssize_t n = read(userio_, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) die(std::string("/dev/userio: ") + (n < 0 ? strerror(errno) : "closed"));
        for (ssize_t i = 0; i < n && userio_ >= 0; ++i) take_host_byte(bytes[i]);
    }

    void take_host_byte(uint8_t byte) {
        int64_t now = now_us();
        if (taken_++ > 0 && sent_since_taken_ == 1) {
            exchange_us_ += now - last_taken_us_;
            ++exchanges_;
        }
        last_taken_us_ = now;
        sent_since_taken_ = 0;
        if (received_ >= 0 && write(received_, &byte, 1) != 1)
            die(settings_.received_file + ": " + strerror(errno));
        if (taken_ == settings_.unplug_at) return unplug();

        // The answer goes first; a read-out it starts follows; what was waiting comes after.
        std::deque<Pending> waiting;
        waiting.swap(pending_);
        int64_t due = now;
        int64_t answer_us =
            taken_ == settings_.late_answer_at ? settings_.late_answer_us : settings_.answer_us;
        if (std::optional<uint8_t> answer = keypad_->receive(byte))
            append({due = now + answer_us, *answer});
        std::vector<uint8_t> readout = keypad_->take_readout();
        if (!readout.empty()) {
            insert_into(&readout, settings_.readout_insert_at, settings_.readout_insert);
            if (++readouts_ == 1)
                insert_into(&readout, settings_.first_readout_insert_at,
                            settings_.first_readout_insert);
            readout.insert(readout.end(), settings_.readout_trailing.begin(),
                           settings_.readout_trailing.end());
        }
        for (size_t i = 0; i < readout.size(); ++i) {
            bool burst = static_cast<long>(i) < settings_.readout_burst;
            append({due += burst ? 0 : settings_.gap_us, readout[i], burst});
        }
        if (taken_ == settings_.stray_after) {
            due += kStrayDelayUs - settings_.gap_us;
            for (uint8_t b : settings_.stray) append({due += settings_.gap_us, b});
        }
        if (taken_ == settings_.restart_after) {
            append({due + kRestartDelayUs, kPoweredUp});
            // What it was taking is forgotten; its memory is kept.
            keypad_.reset();
            keypad_ = make_keypad(settings_);
        }
        for (Pending p : waiting) append(p);
    }

    static void insert_into(std::vector<uint8_t>* readout, long at,
                            const std::vector<uint8_t>& bytes) {
        if (at >= 0 && static_cast<size_t>(at) <= readout->size())
            readout->insert(readout->begin() + at, bytes.begin(), bytes.end());
    }

    // Queues a byte no sooner than one line gap after the one before it (a burst's bytes follow
    // one another at once).
    void append(Pending p) {
        int64_t gap = p.burst && !pending_.empty() && pending_.back().burst ? 0 : settings_.gap_us;
        if (!pending_.empty() && p.due_us < pending_.back().due_us + gap)
            p.due_us = pending_.back().due_us + gap;
        pending_.push_back(p);
    }

    void take_control_lines() {
        char buffer[256];
        ssize_t n;
        while ((n = read(control_, buffer, sizeof buffer)) > 0)
            control_text_.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = control_text_.find('\n')) != std::string::npos) {
            std::string line = control_text_.substr(0, end);
            control_text_.erase(0, end + 1);
            if (line == "unplug") return unplug();
            if (line.starts_with("send ")) {
                int64_t now = now_us();
                for (uint8_t b : parse_bytes(std::string_view(line).substr(5))) append({now, b});
            } else {
                fprintf(stderr, "vrn718_vm_peer: unknown control line '%s'\n", line.c_str());
            }
        }
    }

    void send_due_bytes() {
        while (userio_ >= 0 && !pending_.empty() && pending_.front().due_us <= now_us()) {
            if (pending_.front().burst) {
                send_burst();
                continue;
            }
            send(pending_.front().byte);
            pending_.pop_front();
        }
    }

    // The bytes as the line carries them: through the controller's translation on a translating
    // port, where a break prefix goes no further and marks the byte after it.
    void send(uint8_t byte) {
        ++sent_since_taken_;
        if (!settings_.translate) return command(USERIO_CMD_SEND_INTERRUPT, byte);
        if (byte == 0xF0) {
            break_pending_ = true;
            return;
        }
        uint8_t delivered = platform::controller_translation(byte);
        if (break_pending_) delivered |= 0x80;
        break_pending_ = false;
        command(USERIO_CMD_SEND_INTERRUPT, delivered);
    }

    // A burst goes out while this thread and one spinning on every other CPU run ahead of every
    // other thread of the machine, so nothing takes the bytes from the driver until it is over.
    void send_burst() {
        std::atomic<bool> done = false;
        std::atomic<long> holding = 0;
        std::vector<std::thread> holders;
        long cpus = sysconf(_SC_NPROCESSORS_ONLN);
        cpu_set_t every_cpu;
        pthread_getaffinity_np(pthread_self(), sizeof every_cpu, &every_cpu);
        for (long cpu = 1; cpu < cpus; ++cpu)
            holders.emplace_back([&done, &holding, cpu] {
                hold_cpu(static_cast<size_t>(cpu));
                ++holding;
                while (!done) {
                }
            });
        while (holding < cpus - 1) {
        }
        hold_cpu(0);
        while (userio_ >= 0 && !pending_.empty() && pending_.front().burst) {
            send(pending_.front().byte);
            pending_.pop_front();
        }
        done = true;
        for (std::thread& holder : holders) holder.join();
        sched_param normal = {};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
        pthread_setaffinity_np(pthread_self(), sizeof every_cpu, &every_cpu);
    }

    static void hold_cpu(size_t cpu) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        sched_param top = {};
        top.sched_priority = sched_get_priority_max(SCHED_FIFO);
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &top) != 0)
            die("a burst needs SCHED_FIFO (run as root)");
    }

    // Closing /dev/userio unregisters the port: to the driver it is gone.
    void unplug() {
        close(userio_);
        userio_ = -1;
        pending_.clear();
    }

    const Settings& settings_;
    std::unique_ptr<sim::Keypad> keypad_;
    int userio_;
    int received_ = -1;
    int control_ = -1;
    std::string control_text_;
    std::deque<Pending> pending_;
    bool break_pending_ = false;
    long taken_ = 0;
    long readouts_ = 0;
    int64_t last_taken_us_ = 0;
    long sent_since_taken_ = 0;
    long exchanges_ = 0;
    int64_t exchange_us_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Settings settings = parse_settings(argc, argv);

    // The stop signals are only taken inside ppoll, so none is lost between two waits.
    sigset_t stop_signals, waking;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigprocmask(SIG_BLOCK, &stop_signals, &waking);
    struct sigaction action = {};
    action.sa_handler = on_stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Peer peer(settings, make_keypad(settings));
    peer.run(waking);
    peer.print_summary();
    return 0;
}
