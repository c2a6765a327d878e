// SPDX-License-Identifier: GPL-3.0-or-later
// What --help, the manual page and the README say of the options and the exit statuses, checked
// against the option table (cli::option_spellings), the command table (cli::command_spellings)
// and the table of statuses (pipeline::kStatuses), so that an option or a status added to a table
// and not to the documents fails here.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "pipeline/outcome.h"
#include "platform/os/stop.h"
#include "support/doc_tables.h"

namespace {

using Names = std::set<std::string>;

// From the line `start` to the next line that begins with `end`.
std::string part(const std::string& doc, const std::string& start, const std::string& end) {
    size_t from = doc.find(start);
    EXPECT_NE(from, std::string::npos) << start;
    if (from == std::string::npos) return "";
    size_t to = doc.find("\n" + end, from + start.size());
    return doc.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// roff's "\-" is a dash.
std::string unescaped(std::string text) {
    for (size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

// The words of the line after each .TP of a manual page's section, macros and quotes left out:
// `.BR \-h ", " \-\-help` gives -h and --help.
Names tagged_words(const std::string& section) {
    Names words;
    std::istringstream lines(section);
    bool tagged = false;
    for (std::string line; std::getline(lines, line);) {
        if (tagged) {
            std::string bare;
            bool quoted = false;
            for (char c : unescaped(line)) {
                if (c == '"')
                    quoted = !quoted;
                else if (!quoted)
                    bare += c;
            }
            std::istringstream parts(bare);
            std::string word;
            parts >> word;  // the macro
            while (parts >> word) words.insert(word);
        }
        tagged = line == ".TP";
    }
    return words;
}

// A cell of a table row without the blanks around it.
std::string cell(const std::vector<std::string>& row, size_t column) {
    const std::string& text = row.at(column);
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? ""
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

Names option_names() {
    Names names;
    for (const cli::OptionSpelling& option : cli::option_spellings()) names.emplace(option.name);
    return names;
}

// The commands whose row takes `option`.
Names commands_taking(const std::string& option) {
    Names names;
    for (const cli::CommandSpelling& command : cli::command_spellings())
        for (const std::string& taken : command.options)
            if (taken == option) names.insert(command.name);
    return names;
}

// Whether `text` names `option` as a word of its own ("--json", not "--json-x").
bool names_option(const std::string& text, const std::string& option) {
    for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        char after = at + option.size() < text.size() ? text[at + option.size()] : ' ';
        char before = at > 0 ? text[at - 1] : ' ';
        if (before != '-' && !isalnum(static_cast<unsigned char>(before)) && after != '-' &&
            !isalnum(static_cast<unsigned char>(after)))
            return true;
    }
    return false;
}

TEST(OptionDocs, HelpAndTheManualPageNameEveryOptionOfTheTable) {
    std::string help = std::string(cli::kOptionsUsage) + cli::commands_usage();
    for (const std::string& option : option_names())
        EXPECT_TRUE(names_option(help, option)) << option << " is not in --help";

    Names listed = tagged_words(part(read_doc("doc/vrn718.1"), ".SH OPTIONS", ".SH "));
    Names expected = option_names();
    expected.insert("--");  // the end of the options, no row of the table
    EXPECT_EQ(listed, expected) << "the manual page's OPTIONS";
}

TEST(OptionDocs, TheReadmeListsTheOptionsAndTheCommandsThatTakeThem) {
    std::string readme = read_doc("README.md");
    std::string program_options = part(readme, "vrn718 [--sim-memory FILE]", "```");
    Names command_options;
    for (const cli::OptionSpelling& option : cli::option_spellings()) {
        if (option.scope == cli::OptionScope::kCommand) {
            command_options.emplace(option.name);
        } else if (option.name.starts_with("--")) {
            EXPECT_TRUE(names_option(program_options, std::string(option.name))) << option.name;
        }
    }

    Names tabled;
    Names every_command;
    for (const cli::CommandSpelling& command : cli::command_spellings())
        every_command.insert(command.name);
    auto rows = table_rows(part(readme, "**Options of the commands.**", "**"));
    for (const auto& row : rows) {
        std::string first = cell(row, 0);
        std::string option = first.substr(1, first.find_first_of(" `", 1) - 1);
        tabled.insert(option);
        // The screen's Alt+W is no command; "all of them" is every command.
        Names commands;
        std::istringstream parts(cell(row, 1));
        for (std::string name; std::getline(parts, name, ',');) {
            name = name.substr(name.find_first_not_of(' '));
            if (name == "all of them")
                commands = every_command;
            else if (name != "Alt+W")
                commands.insert(name);
        }
        EXPECT_EQ(commands, commands_taking(option)) << option;
    }
    EXPECT_EQ(tabled, command_options) << "the README's table of the commands' options";
}

// The statuses as the table has them, and a stop's 128 + N.
Names status_numbers() {
    Names numbers;
    for (pipeline::Status status : pipeline::kStatuses)
        numbers.insert(std::to_string(static_cast<int>(status)));
    return numbers;
}

TEST(StatusDocs, HelpTheReadmeAndTheManualPageListTheStatusesOfTheTable) {
    std::string help = cli::commands_usage();
    std::string help_statuses = help.substr(help.find("Exit status:"));
    for (const std::string& number : status_numbers())
        EXPECT_TRUE(help_statuses.find(" " + number + " ") != std::string::npos) << number;
    EXPECT_NE(help_statuses.find(" 128+N stopped by signal N"), std::string::npos);

    Names readme;
    for (const auto& row :
         table_rows(part(read_doc("README.md"), "**Exit status**", "**Stopped runs.**")))
        readme.insert(cell(row, 0));
    Names expected = status_numbers();
    expected.insert("128 + N");
    EXPECT_EQ(readme, expected) << "the README's exit statuses";

    Names manual = tagged_words(part(read_doc("doc/vrn718.1"), ".SH \"EXIT STATUS\"", ".SH "));
    expected = status_numbers();
    for (int sig : {SIGHUP, SIGINT, SIGTERM})
        expected.insert(std::to_string(platform::stopped_status(sig)));
    EXPECT_EQ(manual, expected) << "the manual page's exit statuses";
}

}  // namespace
