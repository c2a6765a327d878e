// SPDX-License-Identifier: GPL-3.0-or-later
// What the terminal's start-up reads of a hostile description (~/.terminfo is anyone's): any
// string for any capability, given as lines "name=value". The keys it names become the key
// decoder's rows, which then decode the usual keys and the strings themselves; the cursor's shape
// is asked for in both of the program's forms, and the strings sent as they are go through tputs.
// Nothing crashes, and a string whose parameters are not the numbers passed is never expanded.
#include <fcntl.h>
#include <unistd.h>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "keymap_checks.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminfo_strings.h"

namespace {

std::map<std::string, std::string> description;

const char* from_description(const char* name) {
    auto found = description.find(name);
    return found == description.end() ? nullptr : found->second.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // tputs wants a terminal set up; a dumb one pads nothing.
    int error = 0;
    setupterm("dumb", open("/dev/null", O_WRONLY), &error);
    platform::set_terminfo_lookup(from_description);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    description.clear();
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        // Padding ("$<5000/>") would make a run sleep, not fail.
        for (char& c : value)
            if (c == '$' || c == 0) c = '#';
        description[line.substr(0, equals)] = value;
    }
    std::vector<platform::TerminalSequence> rows =
        platform::terminal_sequences(platform::terminfo_strings_of(platform::key_string_names()));
    platform::KeyDecoder decoder(size % 2 == 0, rows);
    std::vector<std::string> inputs = {"\033[A", "\033OP", "\033[15~", "\033", "\033\033[1;5D"};
    for (const auto& [name, value] : description) inputs.push_back(value);
    for (const std::string& input : inputs) {
        std::vector<uint8_t> bytes(input.begin(), input.end());
        while (!bytes.empty()) {
            platform::KeyDecoder::Decoded d = decoder.decode(bytes, false);
            fuzz::require(d.used >= 1 && static_cast<size_t>(d.used) <= bytes.size());
            bytes.erase(bytes.begin(), bytes.begin() + d.used);
        }
    }
    for (int shape : {1, 3}) {
        std::string cursor = platform::terminfo_with_number("Ss", shape);
        const char* ss = platform::terminfo_string("Ss");
        fuzz::require(cursor.empty() || (ss && platform::takes_only_numbers(ss, 1)));
    }
    for (const char* name : {"sgr0", "Se", "cnorm", "rmkx", "smkx", "rmcup", "clear"})
        if (const char* s = platform::terminfo_string(name))
            if (platform::takes_only_numbers(s, 0)) platform::padded(s);
    return 0;
}
