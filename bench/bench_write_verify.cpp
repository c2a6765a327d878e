// SPDX-License-Identifier: GPL-3.0-or-later
// `vrn718 write MAP` with its read-back against the simulated keypad, on the real clock, for a key
// map of 3457 content bytes. Every byte sent costs the link's 5 ms pause and the keypad's 1 ms
// answer, and each byte of the read-out stream 1 ms, so the floor is the bytes sent x 6 ms and the
// stream x 1 ms, and the read-out ends once the line has stayed quiet after its end marker;
// prints the run against that floor.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "full_keymap.h"
#include "link/readout.h"
#include "trace_lines.h"

int main() {
    char folder[] = "/tmp/vrn718-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string dir = folder;
    std::string map = dir + "/shop.txt", memory = dir + "/keypad.mem", trace = dir + "/link.log";
    FILE* f = fopen(map.c_str(), "w");
    if (!f) return 1;
    fputs(full_keymap_text().c_str(), f);
    fclose(f);

    std::string command = std::string(VRN718_BINARY) + " --sim-memory " + memory + " --trace " +
                          trace + " write " + map + " --no-backup 2>/dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = system(command.c_str());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage children;
    getrusage(RUSAGE_CHILDREN, &children);
    double cpu = static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                 static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;

    long sent = trace_lines_starting_with(trace, '>');
    long received = trace_lines_starting_with(trace, '<');
    double floor = static_cast<double>(sent) * 0.006 +
                   static_cast<double>(received - sent) * 0.001 + READOUT_QUIET_MS / 1000.0;
    printf("write with verify, 3457 content bytes, simulated keypad, real clock\n");
    printf("  exit status          %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    printf("  bytes sent           %ld (programming and the read-out request)\n", sent);
    printf("  bytes received       %ld (answers and the read-out stream)\n", received);
    printf("  wall time            %.2f s\n", wall);
    printf("  floor                %.2f s (sent x 6 ms, stream x 1 ms, %d ms quiet at its end)\n",
           floor, READOUT_QUIET_MS);
    printf("  wall / floor         %.3f\n", wall / floor);
    printf("  CPU time             %.3f s\n", cpu);
    std::string cleanup = "rm -rf " + dir;
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
