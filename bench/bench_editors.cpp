// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes sent to the terminal for each key typed in the two line editors, once the screen has
// settled: only the edit line and the memory counter should change.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pty_session.h"

namespace {

struct Figure {
    size_t total = 0;
    size_t most = 0;
    int keys = 0;
};

// Types each key on its own and counts what the program answers with.
Figure type_keys(PtySession& session, const std::vector<std::string>& keys) {
    Figure figure;
    for (const std::string& key : keys) {
        session.send(key);
        size_t bytes = session.settle();
        figure.total += bytes;
        if (bytes > figure.most) figure.most = bytes;
        ++figure.keys;
    }
    return figure;
}

void print(const char* what, const Figure& f) {
    printf("%-44s %6.1f bytes/key (max %zu, %d keys)\n", what,
           f.keys ? static_cast<double>(f.total) / f.keys : 0.0, f.most, f.keys);
}

std::vector<std::string> letters(int n) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys.emplace_back(1, static_cast<char>('a' + i % 26));
    return keys;
}

}  // namespace

int main() {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    char state_dir[] = "/tmp/vrn718-bench-XXXXXX";
    if (!mkdtemp(state_dir)) return 1;
    std::string memory_file = std::string(state_dir) + "/keypad.mem";

    PtySession session;
    if (!session.start(VRN718_BINARY, {"--sim-memory", memory_file})) {
        fprintf(stderr, "cannot start %s\n", VRN718_BINARY);
        return 1;
    }
    printf("start-up screen: %zu bytes\n", session.settle(300));

    // The cursor keys as xterm sends them in keypad mode, which the program turns on.
    const std::string home = "\x1bOH";
    session.send(
        "\x1b"
        "a");  // Alt+A on A0
    printf("opening the ASCII editor: %zu bytes\n", session.settle());
    print("ASCII editor, typing at the end", type_keys(session, letters(30)));
    session.send(home);
    session.settle();
    print("ASCII editor, inserting at the start", type_keys(session, letters(20)));
    print("ASCII editor, Backspace", type_keys(session, std::vector<std::string>(10, "\x7f")));
    session.send(
        "\x1b"
        "a");  // back to the navigator
    session.settle();

    session.send(
        "\x1bOC\x1b"
        "n");  // Right to B0, Alt+N
    session.settle();
    print("scan-code editor, typing at the end", type_keys(session, letters(20)));
    session.send(home);
    session.settle();
    print("scan-code editor, inserting at the start", type_keys(session, letters(10)));
    session.send(
        "\x1b"
        "n"
        "\x1b"
        "x");  // Alt+N, Alt+X
    session.settle();
    session.stop();

    remove(memory_file.c_str());
    rmdir(state_dir);
    return 0;
}
