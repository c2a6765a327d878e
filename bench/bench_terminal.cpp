// The terminal front end on a pseudo terminal at 80x25 under TERM=xterm-256color: how soon the
// first whole screen arrives, how many bytes a cursor key costs, the CPU an idle program uses, and
// its peak memory.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kLastTextOfTheScreen[] = "Press Enter key to edit";
constexpr char kRight[] = "\033OC";  // what xterm sends for Right once the keypad is switched on
constexpr int kArrowPresses = 10;

// Reads what the program writes until `text` has appeared; false after `limit_ms`.
bool read_until(int fd, const std::string& text, int limit_ms, std::string* output) {
    auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    char chunk[4096];
    while (output->find(text) == std::string::npos) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd p = {fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) return false;
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        output->append(chunk, static_cast<size_t>(n));
    }
    return true;
}

// Reads until the program has been quiet for `quiet_ms`; the number of bytes it wrote.
size_t drain(int fd, int quiet_ms) {
    size_t total = 0;
    char chunk[4096];
    pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, quiet_ms) > 0) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

void send(int fd, const char* bytes) {
    [[maybe_unused]] ssize_t n = write(fd, bytes, strlen(bytes));
}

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

    winsize size = {};
    size.ws_col = 80;
    size.ws_row = 25;
    int fd = -1;
    auto started = Clock::now();
    pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
    if (pid < 0) return 1;
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        execl(VRN718_BINARY, VRN718_BINARY, "--sim-memory", memory_file.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }

    std::string output;
    if (read_until(fd, kLastTextOfTheScreen, 5000, &output)) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        printf("first full screen after start     %8.1f ms      (target <= 30)\n", ms);
        printf("bytes of the first full screen    %8zu\n", output.size());
    } else {
        printf("first full screen                 never arrived within 5 s\n");
    }
    drain(fd, 200);

    size_t arrow_bytes = 0;
    for (int i = 0; i < kArrowPresses; ++i) {
        send(fd, kRight);
        arrow_bytes += drain(fd, 100);
    }
    printf("bytes per Right arrow             %8.1f         (target <= 120, %d presses)\n",
           static_cast<double>(arrow_bytes) / kArrowPresses, kArrowPresses);

    long ticks_before = cpu_ticks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long idle_ticks = cpu_ticks(pid) - ticks_before;
    printf("CPU while idle for 1 s            %8.1f ms      (target 0)\n",
           1000.0 * static_cast<double>(idle_ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    printf("peak resident memory              %8.1f MB      (target <= 6)\n",
           static_cast<double>(peak_rss_kb(pid)) / 1024.0);

    send(fd, "\033x");  // Alt+X
    drain(fd, 200);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        printf("Alt+X did not end the program\n");
    } else {
        printf("exit status after Alt+X           %8d\n",
               WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    close(fd);
    remove(memory_file.c_str());
    rmdir(folder);
    return 0;
}
