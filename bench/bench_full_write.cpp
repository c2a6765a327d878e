// SPDX-License-Identifier: GPL-3.0-or-later
// `vrn718 write MAP --no-verify` of a shop's till map (20 short keys) and of a map that fills the
// keypad, against the simulated keypad on the real clock: the bytes sent and the time, against
// the fewest bytes that leave the memory a full write leaves (the header's run, one run from the
// key table on, one more where a content begins with a byte the keypad would take for a command,
// the closing pair) and against the key-by-key sequence (each key's table entry and content in a
// run of its own), which leaves the same memory. Every byte costs the link's 5 ms pause and the
// keypad's 1 ms answer.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/map_files.h"
#include "core/model/keymap.h"
#include "files/snapshot.h"
#include "full_keymap.h"
#include "pipeline/keymap_sets.h"
#include "platform/pc/keypad_protocol.h"
#include "trace_lines.h"

namespace {

struct Counts {
    long fewest;
    long key_by_key;
};

Counts counts_of(const KEYMAP_SET& map) {
    Counts counts = {4 + KEYPAD_HEADER_SIZE + 4 + 2 * KEY_NUMBERS + 2,
                     4 + KEYPAD_HEADER_SIZE + KEY_NUMBERS * (4 + 2) + 2};
    for (int k = 0; k < KEY_NUMBERS; ++k) {
        const KEYMAP& key = *key_of_number(k, map);
        if (key.attr <= SPECIAL_CODE) continue;
        long stored = content_length(key) + 1;
        counts.fewest += stored;
        if (key.keyvalue[0] == CMD_SET_ADDRESS || key.keyvalue[0] == CMD_CLOSE) counts.fewest += 4;
        counts.key_by_key += 4 + stored;
    }
    return counts;
}

bool measure(const char* name, const std::string& map_path, const std::string& dir) {
    KeyMapSnapshot snapshot;
    std::string error;
    if (!cli::load_map(map_path, &snapshot, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    Counts counts = counts_of(*pipeline::keymap_set_of(snapshot));
    std::string memory = dir + "/keypad.mem", trace = dir + "/link.log";
    unlink(memory.c_str());
    std::string command = std::string(VRN718_BINARY) + " --sim-memory " + memory + " --trace " +
                          trace + " write " + map_path + " --no-backup --no-verify 2>/dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = system(command.c_str());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long sent = trace_lines_starting_with(trace, '>');
    printf("full write of %s, simulated keypad, real clock\n", name);
    printf("  exit status            %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    printf("  bytes sent             %ld\n", sent);
    printf("  fewest bytes           %ld  (sent / fewest %.3f, target <= 1.05)\n", counts.fewest,
           static_cast<double>(sent) / static_cast<double>(counts.fewest));
    printf("  key by key             %ld  (%.2f times the fewest)\n", counts.key_by_key,
           static_cast<double>(counts.key_by_key) / static_cast<double>(counts.fewest));
    printf("  wall time              %.2f s  (bytes sent x 6 ms: %.2f s; key by key: %.2f s)\n",
           wall, static_cast<double>(sent) * 0.006, static_cast<double>(counts.key_by_key) * 0.006);
    return status == 0;
}

}  // namespace

int main() {
    char folder[] = "/tmp/vrn718-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string dir = folder;
    std::string full = dir + "/full.txt";
    FILE* f = fopen(full.c_str(), "w");
    if (!f) return 1;
    fputs(full_keymap_text().c_str(), f);
    fclose(f);
    bool ok = measure("a shop's till map (20 keys)", VRN_SHOP_MAP, dir) &&
              measure("a map of 3457 content bytes", full, dir);
    std::string cleanup = "rm -rf " + dir;
    return system(cleanup.c_str()) == 0 && ok ? 0 : 1;
}
