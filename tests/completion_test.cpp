// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion, run for real: bash sources completion/vrn718.bash and calls its function on
// the built program, and what it offers is checked against the tables the option parser and the
// commands read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "support/temp_dir.h"

namespace {

using Words = std::set<std::string>;

std::string single_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// COMPREPLY after bash completes the command line `typed` (after the program's path, the cursor
// at its end) as it does at a Tab, in the working folder.
Words complete(const std::string& typed) {
    std::string script =
        ". " + single_quoted(VRN_SOURCE_DIR "/completion/vrn718.bash") +
        " && COMP_LINE=" + single_quoted(std::string(VRN718_BINARY) + " " + typed) +
        " && COMP_POINT=${#COMP_LINE} && read -ra COMP_WORDS <<<\"$COMP_LINE\" && "
        "{ [[ $COMP_LINE != *' ' ]] || COMP_WORDS+=(''); } && "
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _vrn718 && printf '%s\\n' \"${COMPREPLY[@]}\"";
    FILE* pipe = popen(("bash --norc --noprofile -c " + single_quoted(script)).c_str(), "r");
    Words offered;
    if (!pipe) return offered;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        std::string word(line);
        if (!word.empty() && word.back() == '\n') word.pop_back();
        if (!word.empty()) offered.insert(word);
    }
    EXPECT_EQ(pclose(pipe), 0) << script;
    return offered;
}

const cli::CommandSpelling& command_named(const std::string& name) {
    static const std::vector<cli::CommandSpelling> commands = cli::command_spellings();
    auto found = std::find_if(commands.begin(), commands.end(),
                              [&name](const auto& command) { return command.name == name; });
    EXPECT_NE(found, commands.end()) << name;
    return *found;
}

// The long options a command takes, from the tables: its own, the back end's when it may reach
// the keypad, and those that go anywhere.
Words options_of(const std::string& name) {
    const cli::CommandSpelling& command = command_named(name);
    Words options(command.options.begin(), command.options.end());
    for (const cli::OptionSpelling& option : cli::option_spellings()) {
        bool belongs = option.scope == cli::OptionScope::kAnywhere ||
                       (option.scope == cli::OptionScope::kBackEnd && command.reaches_keypad);
        if (belongs && option.name.starts_with("--")) options.emplace(option.name);
    }
    return options;
}

TEST(Completion, EachCommandOffersTheOptionsOfItsOwnRowOnly) {
    WorkingTempDir dir;
    for (const char* name : {"read", "show", "apply", "legend", "diff", "backups prune"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(complete(std::string(name) + " --"), options_of(name));
    }
    Words read = complete("read --");
    for (const char* foreign : {"--check", "--pitch", "--force", "--keep", "--no-mouse"})
        EXPECT_EQ(read.count(foreign), 0u) << foreign;
    EXPECT_EQ(read.count("--json"), 1u);
    EXPECT_EQ(complete("read --json --"), [] {
        Words rest = options_of("read");
        rest.erase("--json");  // given once already
        return rest;
    }());
    // A command that never reaches the keypad takes no back-end option.
    EXPECT_EQ(complete("show --sim"), Words{});
    EXPECT_EQ(complete("legend MAP --p"), Words{"--pitch"});
}

// The completion holds no list of its own: every long option of the table completes where it
// belongs, before a command or after one that takes it.
TEST(Completion, OffersEveryOptionOfTheTable) {
    WorkingTempDir dir;
    Words offered = complete("--");
    for (const cli::CommandSpelling& command : cli::command_spellings()) {
        Words after = complete(command.name + " --");
        offered.insert(after.begin(), after.end());
    }
    for (const cli::OptionSpelling& option : cli::option_spellings()) {
        if (!option.name.starts_with("--")) continue;
        EXPECT_EQ(offered.count(std::string(option.name)), 1u) << option.name;
    }
}

TEST(Completion, CommandsTheirWordsAndArguments) {
    WorkingTempDir dir;
    Words first;
    for (const cli::CommandSpelling& command : cli::command_spellings())
        first.insert(command.name.substr(0, command.name.find(' ')));
    EXPECT_EQ(complete(""), first);
    EXPECT_EQ(complete("sh"), Words{"show"});
    EXPECT_EQ(complete("backups "), (Words{"restore", "prune"}));
    EXPECT_EQ(complete("--sim-fault nak:3 backups pr"), Words{"prune"}) << "a colon splits no word";
    std::vector<std::string> faults = cli::fault_words();
    EXPECT_EQ(complete("--sim-fault "), Words(faults.begin(), faults.end()));
    EXPECT_EQ(complete("legend --pitch 1"), Words{"19.05"});
    EXPECT_EQ(complete("legend --pitch 2"), Words{});
    EXPECT_EQ(complete("show a.txt "), Words{}) << "show takes one map";

    write_file("shop.txt", {'#'});
    EXPECT_EQ(complete("show sh"), Words{"shop.txt"});
    EXPECT_EQ(complete("diff shop.txt "), (Words{"keypad", "shop.txt"}));
    EXPECT_EQ(complete("--sim-memory sh"), Words{"shop.txt"});
}

}  // namespace
