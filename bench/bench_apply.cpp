// `vrn718 apply` against `vrn718 write` on the simulated keypad, on the real clock, for a key map
// of 3457 content bytes: apply of the map the keypad holds already (only the read-out), and apply
// of a map that differs in one key (the keypad is programmed whole) against a full write. The
// runs are as a user makes them, backups included.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "full_keymap.h"

namespace {

struct Run {
    int status;
    double seconds;
    long bytes_sent;
};

std::string folder;

bool save(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return false;
    fputs(text.c_str(), f);
    return fclose(f) == 0;
}

// The command's JSON result gives the bytes it sent; the wall time is measured here.
Run run(const std::string& command_line) {
    std::string json = folder + "/result.json";
    std::string command = "XDG_STATE_HOME=" + folder + "/state " + VRN718_BINARY +
                          " --sim-memory " + folder + "/keypad.mem " + command_line + " --json >" +
                          json + " 2>/dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = system(command.c_str());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Run result = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, wall, -1};
    if (FILE* f = fopen(json.c_str(), "r")) {
        char text[4096] = "";
        size_t n = fread(text, 1, sizeof text - 1, f);
        text[n] = 0;
        fclose(f);
        if (const char* at = strstr(text, "\"bytes_sent\": ")) result.bytes_sent = atol(at + 14);
    }
    return result;
}

void print(const char* what, const Run& r) {
    printf("  %-36s %8.3f s  %6ld bytes sent  exit %d\n", what, r.seconds, r.bytes_sent, r.status);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/vrn718-bench-apply-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    folder = pattern;
    std::string map = folder + "/shop.txt", changed = folder + "/shop-one-key.txt";
    if (!save(map, full_keymap_text()) || !save(changed, full_keymap_text("1B"))) return 1;

    printf("apply against write, 3457 content bytes, simulated keypad, real clock\n");
    Run write = run("write " + map);
    print("write (backup, program, verify)", write);
    std::vector<double> held;
    Run apply_held{};
    for (int i = 0; i < 5; ++i) {
        apply_held = run("apply " + map);
        held.push_back(apply_held.seconds);
    }
    std::sort(held.begin(), held.end());
    apply_held.seconds = held[held.size() / 2];
    print("apply, map held (median of 5)", apply_held);
    Run apply_one = run("apply " + changed);
    print("apply, one key changed", apply_one);
    Run write_again = run("write " + map);
    print("write of the full map again", write_again);

    printf("  apply held / write                   %8.4f  (target: under 0.1)\n",
           apply_held.seconds / write.seconds);
    printf("  apply one key / write                %8.3f\n", apply_one.seconds / write.seconds);
    bool ok = write.status == 0 && apply_held.status == 0 && apply_one.status == 0 &&
              write_again.status == 0;
    std::string cleanup = "rm -rf " + folder;
    return system(cleanup.c_str()) == 0 && ok ? 0 : 1;
}
