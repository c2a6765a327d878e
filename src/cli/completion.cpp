// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/completion.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "cli/commands.h"
#include "cli/options.h"
#include "platform/ports/serio_sysfs.h"

namespace cli {
namespace {

// Works out what may stand at the word being completed on a command line. The words before it are
// sorted into positional words and options, and from these the candidates are chosen: the values
// of the option just before, the option names still open, or a command's next word or argument.
// Candidates that do not begin with what is typed are then dropped, and the rest are printed one a
// line.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The list is static because callers keep a pointer into it after the return. An unknown name, or
// one with "=value" still attached, gives nullptr.
const OptionSpelling* option_named(std::string_view name) {
    static const std::vector<OptionSpelling> options = option_spellings();
    for (const OptionSpelling& option : options)
        if (option.name == name) return &option;
    return nullptr;
}

std::vector<std::string> serio_raw_devices() {
    std::vector<std::string> devices;
    std::error_code ec;
    // The error_code overloads keep a directory that cannot be read from throwing; the loop then
    // ends with the devices found so far.
    for (std::filesystem::directory_iterator it("/dev", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().filename().string().starts_with("serio_raw"))
            devices.push_back(it->path().string());
    return devices;
}

std::vector<std::string> values_of(OptionValue value) {
    switch (value) {
        case OptionValue::kFile:
            return {kCompleteFileNames};
        case OptionValue::kDevice: {
            std::vector<std::string> devices = serio_raw_devices();
            devices.emplace_back(kCompleteFileNames);
            return devices;
        }
        case OptionValue::kFault:
            return fault_words();
        case OptionValue::kMillimetres:
            return {"19.05"};
        case OptionValue::kName: {
            char host[256] = "";
            // The array starts zeroed and its last byte is never handed over, so a host name cut
            // short is still terminated. Only the part before the first dot is offered: "desk.lan"
            // gives "desk".
            if (gethostname(host, sizeof host - 1) != 0) return {};
            return {std::string(host, strcspn(host, "."))};
        }
        case OptionValue::kNone:
        case OptionValue::kCount:
            break;
    }
    return {};
}

// What an argument of a command is completed with, by its name in the command table.
std::vector<std::string> arguments_named(std::string name) {
    // Brackets mark an argument that may be left out, so "[PORT]" and "PORT" are completed alike.
    std::erase(name, '[');
    std::erase(name, ']');
    if (name == "PORT") {
        std::vector<std::string> ports;
        for (const platform::SerioPort& port : platform::serio_ports()) ports.push_back(port.name);
        return ports;
    }
    if (name == "A" || name == "B") return {"keypad", kCompleteFileNames};
    return {kCompleteFileNames};
}

// The command line before the word being completed, as the parser reads it.
struct LineSoFar {
    std::vector<std::string> positional;  // the words that are no options
    std::vector<std::string> options_given;
    bool options_ended = false;
};

LineSoFar read_line(const std::vector<std::string>& words, size_t cword) {
    LineSoFar line;
    // Starts at 1 to pass over the program's name and stops before the word being completed.
    for (size_t i = 1; i < cword && i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" is an argument, and after "--" even a word with a leading dash is one.
        if (line.options_ended || word == "-" || !word.starts_with("-")) {
            line.positional.push_back(word);
        } else if (word == "--") {
            line.options_ended = true;
        } else {
            std::string name = word.substr(0, word.find('='));
            line.options_given.push_back(name);
            const OptionSpelling* option = option_named(name);
            // Steps over a value in a word of its own, so that in "--pitch 19.05 legend" the first
            // positional word is "legend". With "--pitch=19.05" the name is shorter than the word
            // and nothing is skipped.
            if (option && option->value != OptionValue::kNone && name.size() == word.size()) ++i;
        }
    }
    return line;
}

// The command the positional words begin with, the one of the most words; `used` tells how many
// its name took.
const CommandSpelling* command_of(const std::vector<CommandSpelling>& commands,
                                  const std::vector<std::string>& positional, size_t* used) {
    // The result points into `commands`, which must outlive it. `used` is set only when a command
    // is found.
    const CommandSpelling* found = nullptr;
    for (const CommandSpelling& command : commands) {
        std::vector<std::string> name = split(command.name);
        if (name.size() > positional.size() || (found && name.size() <= *used) ||
            !std::equal(name.begin(), name.end(), positional.begin()))
            continue;
        found = &command;
        *used = name.size();
    }
    return found;
}

std::vector<std::string> options_for(const CommandSpelling* command, const LineSoFar& line) {
    std::vector<std::string> names;
    for (const OptionSpelling& option : option_spellings()) {
        // Until a command is recognised, the back end's and the screen's options are both offered;
        // after that the screen's are dropped, and the back end's stay only if the command may
        // reach the keypad.
        bool belongs =
            option.scope == OptionScope::kAnywhere ||
            (option.scope == OptionScope::kBackEnd && (!command || command->reaches_keypad)) ||
            (option.scope == OptionScope::kScreen && !command);
        if (belongs) names.emplace_back(option.name);
    }
    if (command) names.insert(names.end(), command->options.begin(), command->options.end());
    // Each option once: the parser refuses a second.
    std::erase_if(names, [&line](const std::string& name) {
        return std::find(line.options_given.begin(), line.options_given.end(), name) !=
               line.options_given.end();
    });
    return names;
}

// The words that may follow the positional words `line` has: a command's name, its next word
// ("backups prune") or its next argument.
std::vector<std::string> words_after(const LineSoFar& line) {
    std::vector<CommandSpelling> commands = command_spellings();
    size_t used = 0;
    const CommandSpelling* command = command_of(commands, line.positional, &used);
    std::vector<std::string> next;
    // The next word of a longer name: "backups" then "restore" or "prune".
    for (const CommandSpelling& candidate : commands) {
        std::vector<std::string> name = split(candidate.name);
        // With no positional words yet, every command matches and gives its first word, so
        // "backups" comes up several times; completions() removes the repeats.
        if (name.size() > line.positional.size() &&
            std::equal(line.positional.begin(), line.positional.end(), name.begin()))
            next.push_back(name[line.positional.size()]);
    }
    if (command) {
        std::vector<std::string> arguments = split(command->arguments);
        // Cannot wrap, since a command is found only when its whole name is among the positional
        // words. For "diff keypad" it is 2 - 1 = 1, the argument B; past the last argument nothing
        // is added.
        size_t index = line.positional.size() - used;
        if (index < arguments.size())
            for (const std::string& word : arguments_named(arguments[index])) next.push_back(word);
    }
    return next;
}

}  // namespace

std::vector<std::string> completions(const std::vector<std::string>& words, size_t cword) {
    std::string typed = cword < words.size() ? words[cword] : "";
    std::vector<std::string> candidates;
    // Needs `cword` to be at most words.size(), which print_completions checks. From 2 on, the
    // word before is not the program's name.
    const OptionSpelling* before = cword >= 2 ? option_named(words[cword - 1]) : nullptr;
    LineSoFar line = read_line(words, cword);
    if (before && before->value != OptionValue::kNone && !line.options_ended) {
        candidates = values_of(before->value);
    } else if (typed.starts_with("-") && !line.options_ended) {
        std::vector<CommandSpelling> commands = command_spellings();
        size_t used = 0;
        candidates = options_for(command_of(commands, line.positional, &used), line);
    } else {
        candidates = words_after(line);
    }
    std::vector<std::string> fitting;
    // The file name marker is kept whatever is typed, as it stands for names that are not in the
    // list.
    for (const std::string& word : candidates)
        if (word == kCompleteFileNames || word.starts_with(typed)) {
            if (std::find(fitting.begin(), fitting.end(), word) == fitting.end())
                fitting.push_back(word);
        }
    return fitting;
}

Status print_completions(const std::vector<std::string>& arguments) {
    // Four digits at most, and nothing but digits, so std::stoul below can neither throw nor
    // overflow.
    if (arguments.empty() || arguments[0].empty() || arguments[0].size() > 4 ||
        arguments[0].find_first_not_of("0123456789") != std::string::npos)
        return Status::kUsage;
    size_t cword = std::stoul(arguments[0]);
    std::vector<std::string> words(arguments.begin() + 1, arguments.end());
    // An index equal to the number of words is accepted: it is a new word at the end, completed as
    // if empty.
    if (cword == 0 || cword > words.size()) return Status::kUsage;
    for (const std::string& word : completions(words, cword)) puts(word.c_str());
    return Status::kOk;
}

}  // namespace cli
