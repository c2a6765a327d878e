// SPDX-License-Identifier: GPL-3.0-or-later
// A full programming run of a key map with 3457 content bytes against the simulated keypad, on
// the real clock: each exchange costs send_cmd's 5 ms pause and the keypad's 1 ms answer, so the
// run should take little more than exchanges x 6 ms and next to no CPU. Also the length of one
// time-out (no keypad): 3 s.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/backends.h"
#include "cli/options.h"
#include "core/model/keymap.h"
#include "link/channel.h"
#include "link/program.h"
#include "platform/ports/ports.h"
#include "platform/terminal/clock.h"
#include "screen/windows.h"

namespace {

double cpu_seconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wall_seconds() {
    return static_cast<double>(platform::clock().now_us()) / 1e6;
}

// 13 keys of 255 bytes and one of 142: 3457 content bytes.
void fill_keymap() {
    reset_keymap();
    int left = 3457;
    for (int col = 0; left > 0; ++col) {
        int length = left < MAX_CONTENT ? left : MAX_CONTENT;
        KEYMAP& key = gKey[col % KEYPAD_ROWS][col / KEYPAD_ROWS];
        key.attr = SCAN_CODE;
        memset(key.keyvalue, 0x1C, static_cast<size_t>(length));
        left -= length;
    }
}

void show_progress(void*, unsigned tmpcounter) {
    char text[40];
    snprintf(text, sizeof text, "Write key code : %u...", tmpcounter);
    set_status_bar(text, main_win_handler);
}

struct Run {
    long exchanges;
    double wall;
    double cpu;
    int answer;
};

// Runs `body` on the program's own back end, the simulated keypad with `fault`.
template <typename Body>
Run measure(sim::Fault::Kind fault, Body body) {
    cli::Options options;
    options.sim_memory = "/tmp/bench_program-" + std::to_string(getpid()) + ".mem";
    options.sim_fault.kind = fault;
    std::string error = app::open_backends(options);
    if (!error.empty()) {
        fprintf(stderr, "%s\n", error.c_str());
        exit(1);
    }
    LINK_PORT port = link_port(platform::port_backend());  // one byte sent per exchange
    double wall = wall_seconds();
    double cpu = cpu_seconds();
    int answer = body(port);
    Run run = {port.sent, wall_seconds() - wall, cpu_seconds() - cpu, answer};
    app::close_backends();
    unlink(options.sim_memory.c_str());
    return run;
}

}  // namespace

int main() {
    fill_keymap();
    Run program = measure(sim::Fault::kNone, [](LINK_PORT& port) {
        return send_keymap(port, gKeymapSet, {show_progress, nullptr});
    });
    printf("programming run, 3457 content bytes, simulated keypad, real clock\n");
    printf("  outcome            %s\n", program.answer == KBD_ACK ? "all bytes taken" : "FAILED");
    printf("  exchanges          %ld\n", program.exchanges);
    printf("  wall time          %.3f s\n", program.wall);
    printf("  wall / (n x 6 ms)  %.4f  (target <= 1.03)\n",
           program.wall / (static_cast<double>(program.exchanges) * 0.006));
    printf("  CPU time           %.3f s  (%.2f %% of wall)\n", program.cpu,
           100 * program.cpu / program.wall);

    Run timeout =
        measure(sim::Fault::kAbsent, [](LINK_PORT& port) { return send_cmd(port, 0xEB); });
    printf("one byte to an absent keypad\n");
    printf("  result             %d\n", timeout.answer);
    printf("  wall time          %.3f s  (5 ms + 3 s answer wait, within 10 %%)\n", timeout.wall);
    printf("  CPU time           %.3f s  (%.2f %% of wall)\n", timeout.cpu,
           100 * timeout.cpu / timeout.wall);
    return program.answer == KBD_ACK && timeout.answer == -1 ? 0 : 1;
}
