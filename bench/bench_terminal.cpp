// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal front end on a pseudo terminal at 80x25 under TERM=xterm-256color: how soon the
// first whole screen arrives, how many bytes a cursor key costs, the CPU an idle program uses, and
// its peak memory.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kLastTextOfTheScreen[] = "Press Enter key to edit";
constexpr char kRight[] = "\033OC";  // what xterm sends for Right once the keypad is switched on
constexpr int kArrowPresses = 10;

// User plus system CPU time of the process so far, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

long peak_rss_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main() {
    char folder[] = "/tmp/vrn718-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string memory_file = std::string(folder) + "/keypad.mem";

    PtySession session;
    auto started = Clock::now();
    if (!session.start(VRN718_BINARY, {"--sim-memory", memory_file})) return 1;
    if (session.read_until(kLastTextOfTheScreen, 5000)) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        printf("first full screen after start     %8.1f ms      (target <= 30)\n", ms);
        printf("bytes of the first full screen    %8zu\n", session.last_output().size());
    } else {
        printf("first full screen                 never arrived within 5 s\n");
    }
    session.settle(200);

    size_t arrow_bytes = 0;
    for (int i = 0; i < kArrowPresses; ++i) {
        session.send(kRight);
        arrow_bytes += session.settle(100);
    }
    printf("bytes per Right arrow             %8.1f         (target <= 120, %d presses)\n",
           static_cast<double>(arrow_bytes) / kArrowPresses, kArrowPresses);

    long ticks_before = cpu_ticks(session.pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long idle_ticks = cpu_ticks(session.pid()) - ticks_before;
    printf("CPU while idle for 1 s            %8.1f ms      (target 0)\n",
           1000.0 * static_cast<double>(idle_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    printf("peak resident memory              %8.1f MB      (target <= 6)\n",
           static_cast<double>(peak_rss_kb(session.pid())) / 1024.0);

    session.send("\033x");  // Alt+X
    session.settle(200);
    int status = session.wait_exit(2000);
    if (status < 0)
        printf("Alt+X did not end the program\n");
    else
        printf("exit status after Alt+X           %8d\n", status);
    session.stop();
    remove(memory_file.c_str());
    rmdir(folder);
    return 0;
}
