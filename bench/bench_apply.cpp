// SPDX-License-Identifier: GPL-3.0-or-later
// `vrn718 apply` against a full `vrn718 write` of a till's full map, on the simulated keypad at a
// real keypad's pace (each answer 1 ms after its byte, the read-out stream 1 ms a byte), as a user
// runs them, backups included: apply of one key whose content keeps its length, of the first key
// number's content grown by one byte, and of the map the keypad holds already. Each run's trace
// comes through a pipe and is timed line by line here, so the read-outs and the programming show
// apart: a read-out is its request and the stream behind it, the programming everything between.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Line {
    std::string text;
    double at;  // seconds since the command started
};

struct Phase {
    double seconds = 0;
    long sent = 0;  // bytes sent to the keypad
};

struct Run {
    int status = -1;
    double seconds = 0;
    long bytes_sent = -1;  // from the command's JSON result
    std::vector<double> readout_seconds;
    Phase programming;  // from the first address byte to the answer of the closing pair
};

std::string folder;

std::string read_text(const std::string& path) {
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        fclose(f);
    }
    return text;
}

bool save(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fwrite(text.data(), 1, text.size(), f);
    return fclose(f) == 0;
}

std::string replaced(std::string text, const std::string& what, const std::string& by) {
    size_t at = text.find(what);
    return at == std::string::npos ? "" : text.replace(at, what.size(), by);
}

// The trace in phases. In programming every byte sent has its one answer; a read-out is its
// request (> EC, < FA, > 80) and a long stretch of received bytes: the answer to 0x80 and the
// stream.
void split_phases(const std::vector<Line>& lines, Run* run) {
    std::vector<size_t> stream_starts, stream_ends;  // the first and one past the last line
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        while (j < lines.size() && lines[j].text[0] == '<') ++j;
        if (j - i > 2 && i >= 3) {
            stream_starts.push_back(i);
            stream_ends.push_back(j);
        }
        i = j == i ? i + 1 : j;
    }
    size_t programming_from = 0;
    for (size_t s = 0; s < stream_starts.size(); ++s) {
        size_t request = stream_starts[s] - 3;
        run->readout_seconds.push_back(lines[stream_ends[s] - 1].at - lines[request].at);
        if (s > 0 && request > programming_from) {
            run->programming.seconds = lines[request - 1].at - lines[programming_from].at;
            for (size_t i = programming_from; i < request; ++i)
                if (lines[i].text[0] == '>') ++run->programming.sent;
        }
        programming_from = stream_ends[s];
    }
}

// Runs `vrn718 ARGS --json`, traced into a pipe that is read and timed here, or untraced (the
// trace costs the program a write for each byte, and this bench a wakeup). The program takes no
// FIFO by name for its trace, so the trace goes to its standard error, which is the pipe; --quiet
// keeps everything else off it.
Run run(const std::string& args, bool traced = true) {
    std::string fifo = folder + "/trace", json = folder + "/result.json";
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0) return {};
    std::string command = "XDG_STATE_HOME=" + folder + "/state exec " + VRN718_BINARY +
                          " --sim-memory " + folder + "/keypad.mem" +
                          (traced ? " --quiet --trace /dev/stderr " : " ") + args + " --json >" +
                          json + (traced ? " 2>" + fifo : " 2>/dev/null");
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::vector<Line> lines;
    if (FILE* trace = traced ? fopen(fifo.c_str(), "r") : nullptr) {
        char text[64];
        while (fgets(text, sizeof text, trace)) {
            double at = std::chrono::duration<double>(Clock::now() - start).count();
            lines.push_back({text, at});
        }
        fclose(trace);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Run result;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string answer = read_text(json);
    if (const char* at = strstr(answer.c_str(), "\"bytes_sent\": "))
        result.bytes_sent = atol(at + 14);
    split_phases(lines, &result);
    return result;
}

// The 5 ms pause before each byte and the keypad's 1 ms answer; the first pause comes before the
// first byte shows in the trace.
double ms_per_exchange(const Phase& p) {
    return p.sent > 0 ? (p.seconds * 1000 + 5) / static_cast<double>(p.sent) : 0;
}

void print(const char* what, const Run& r) {
    std::string readouts;
    for (double seconds : r.readout_seconds) {
        char one[24];
        snprintf(one, sizeof one, "%s%.2f", readouts.empty() ? "" : " + ", seconds);
        readouts += one;
    }
    printf("  %-34s %7.2f s  read-outs %-13s s  programming %6.3f s %5ld bytes", what, r.seconds,
           readouts.c_str(), r.programming.seconds, r.programming.sent);
    if (r.programming.sent > 0) printf(" (%.3f ms/exchange)", ms_per_exchange(r.programming));
    printf("  bytes_sent %ld  exit %d\n", r.bytes_sent, r.status);
}

void figure(const char* what, double value) {
    printf("  %-44s %8.4f\n", what, value);
}

void target(const char* what, double value, const char* limit, bool met) {
    printf("  %-44s %8.4f  (target: %s) %s\n", what, value, limit, met ? "met" : "MISSED");
}

}  // namespace

int main() {
    char pattern[] = "/tmp/vrn718-bench-apply-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
    std::string till = read_text(VRN_TILL_MAP);
    const std::string first = "A0 ascii \"Item 01\\r\"";  // key number 2, the first with a key
    const std::string one = replaced(till, first, "A0 ascii \"Item 91\\r\"");
    const std::string grown = replaced(till, first, "A0 ascii \"Item 001\\r\"");
    std::string map = folder + "/till.txt", one_key = folder + "/one-key.txt",
                grown_key = folder + "/grown-key.txt", memory = folder + "/keypad.mem";
    if (one.empty() || !save(map, till) || !save(one_key, one) || !save(grown_key, grown)) return 1;

    printf(
        "apply against write, the till map of tests/vm/full_map.txt (53 keys, 3450 content "
        "bytes),\nsimulated keypad at a real keypad's pace, real clock\n");
    // The keypad holds the map but one key, so the write's backup is a whole read-out too. This
    // write, untraced, gives the time of an exchange as a user's run has it.
    Run setup = run("write " + one_key + " --no-backup --no-verify", false);
    double exchange_ms = setup.seconds * 1000 / static_cast<double>(setup.bytes_sent);
    printf("  %-34s %7.2f s  %ld bytes, %.3f ms/exchange untraced\n", "write, no backup, no verify",
           setup.seconds, setup.bytes_sent, exchange_ms);
    Run write = run("write " + map);
    print("write (backup, program, verify)", write);
    std::string programmed = read_text(memory);
    Run apply_one = run("apply " + one_key);
    print("apply, one key, same length", apply_one);
    save(memory, programmed);
    Run apply_grown = run("apply " + grown_key);
    print("apply, first key one byte longer", apply_grown);
    save(memory, programmed);
    Run apply_held = run("apply " + map);
    print("apply, the map the keypad holds", apply_held);

    double worst = 0;
    for (const Run* r : {&write, &apply_one, &apply_grown})
        if (ms_per_exchange(r->programming) / 6 > worst)
            worst = ms_per_exchange(r->programming) / 6;
    double programming_ratio = apply_one.programming.seconds / write.programming.seconds;
    double whole_ratio = apply_one.seconds / write.seconds;
    target("programming: one key / write", programming_ratio, "at most 0.02",
           programming_ratio <= 0.02);
    target("whole: one key apply / write", whole_ratio, "at most 0.45", whole_ratio <= 0.45);
    figure("programming: first key longer / write",
           apply_grown.programming.seconds / write.programming.seconds);
    figure("whole: first key longer / write", apply_grown.seconds / write.seconds);
    target("map held: bytes programmed", static_cast<double>(apply_held.programming.sent), "0",
           apply_held.programming.sent == 0 && apply_held.bytes_sent == 2);
    target("untraced write: ms per exchange / 6 ms", exchange_ms / 6, "at most 1.03",
           exchange_ms / 6 <= 1.03);

    bool ok = setup.status == 0 && write.status == 0 && apply_one.status == 0 &&
              apply_grown.status == 0 && apply_held.status == 0;
    std::string cleanup = "rm -rf " + folder;
    return system(cleanup.c_str()) == 0 && ok ? 0 : 1;
}
