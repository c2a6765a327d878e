// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion's answers (completion/vrn718.bash asks `vrn718 --complete CWORD WORDS...`):
// the words that may stand at WORDS[CWORD], taken from the tables that the option parser and the
// commands read, so that each command completes its own options and arguments only.
#pragma once

#include <string>
#include <vector>

#include "cli/outcome.h"

namespace cli {

// Among the answers: file names that begin with what is typed should be offered too.
constexpr const char* kCompleteFileNames = ":files";

// The words that begin with words[cword] and may stand there, words[0] being the program.
std::vector<std::string> completions(const std::vector<std::string>& words, size_t cword);
// `--complete CWORD WORDS...`: the completions on standard output, one a line; kUsage when CWORD
// is no index of WORDS.
Status print_completions(const std::vector<std::string>& arguments);

}  // namespace cli
