// SPDX-License-Identifier: GPL-3.0-or-later
// Any command line, its words split at NUL bytes: the parser ends on every one with a command
// or a usage error that says what was wrong, and never reads past the words given.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "keymap_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = {"vrn718"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<const char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    cli::Options options;
    std::string error;
    cli::Command command =
        cli::parse_options(static_cast<int>(words.size()), argv.data(), &options, &error);
    if (command == cli::Command::kUsageError) fuzz::require(!error.empty());
    fuzz::require(options.arguments.size() < words.size());
    return 0;
}
