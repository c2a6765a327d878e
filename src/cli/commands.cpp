// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/backends.h"
#include "cli/attach_command.h"
#include "cli/backup_commands.h"
#include "cli/keypad_commands.h"
#include "cli/legend.h"
#include "cli/map_files.h"
#include "cli/outcome.h"
#include "cli/ports_command.h"
#include "files/keymap_text.h"
#include "link/channel.h"
#include "platform/os/safe_path.h"
#include "platform/os/stop.h"
#include "platform/ports/ports.h"
#include "platform/terminal/clock.h"

namespace cli {
namespace {

void show_command(const Arguments& args, const Options&, LINK_PORT&, Outcome* outcome) {
    KeyMapSnapshot map;
    std::string error;
    if (!load_map(args[0], &map, &error)) return fail(outcome, Status::kFile, error);
    fputs(format_keymap_text(map).c_str(), stdout);
}

// To standard output a map goes in the other form than it came in.
void convert_command(const Arguments& args, const Options&, LINK_PORT&, Outcome* outcome) {
    KeyMapSnapshot map;
    std::string error;
    MapForm in_form;
    if (!load_map(args[0], &map, &error, &in_form)) return fail(outcome, Status::kFile, error);
    MapForm out_form = form_for_name(args[1]);
    if (args[1] == kStandardStream)
        out_form = in_form == MapForm::kText ? MapForm::kImage : MapForm::kText;
    if (!save_map(args[1], out_form, map, &error)) return fail(outcome, Status::kFile, error);
    outcome->msg = what_the_form_drops(map, out_form, shown_name(args[1], true));
}

// The mistakes are its output; only the count goes to standard error.
void lint_command(const Arguments& args, const Options&, LINK_PORT&, Outcome* outcome) {
    std::vector<std::string> mistakes = map_mistakes(args[0]);
    std::string error;
    KeyMapSnapshot map;
    if (mistakes.empty() && load_map(args[0], &map, &error) &&
        !pipeline::keypad_can_hold(map, &error))
        mistakes.push_back(shown_name(args[0], false) + ": " + error);
    for (const std::string& mistake : mistakes) printf("%s\n", mistake.c_str());
    if (!mistakes.empty())
        fail(outcome, Status::kFile,
             std::to_string(mistakes.size()) +
                 (mistakes.size() == 1 ? " mistake in " : " mistakes in ") +
                 shown_name(args[0], false));
}

void legend_command(const Arguments& args, const Options& options, LINK_PORT&, Outcome* outcome) {
    KeyMapSnapshot map;
    std::string error, svg;
    if (!load_map(args[0], &map, &error)) return fail(outcome, Status::kFile, error);
    double pitch = options.pitch_given ? options.pitch_mm : kDefaultPitchMm;
    std::vector<std::string> cut;
    if (!draw_legend(map, shown_name(args[0], false), pitch, &svg, &cut, &error))
        return fail(outcome, Status::kUsage, error);
    if (!write_output(args[1], svg, &error)) return fail(outcome, Status::kFile, error);
    // What did not fit is told, though the sheet is made.
    if (cut.empty()) return;
    std::string keys;
    for (const std::string& key : cut) keys += (keys.empty() ? "" : ", ") + key;
    outcome->msg =
        "cut to fit at 6 pt, the smallest readable size (an ellipsis marks where): " + keys;
}

// Mistakes in a command's arguments that their count does not show.
const char* diff_arguments_problem(const Arguments& args, const Options&) {
    // Standard input can be read through only once, so the second map would find nothing left.
    if (args[0] == kStandardStream && args[1] == kStandardStream)
        return "only one of A and B can be standard input";
    return nullptr;
}

const char* read_arguments_problem(const Arguments& args, const Options& options) {
    if (args[0] == kStandardStream && options.json)
        return "--json cannot go with read - (the key map and the JSON object would both be on "
               "standard output)";
    return nullptr;
}

// The options that belong to some commands only, in the order the usage text tells them.
enum OptionBit : unsigned {
    kCheck = 1,
    kDiff = 2,
    kNoVerify = 4,
    kNoBackup = 8,
    kJson = 16,
    kQuiet = 32,
    kPitch = 64,
    kBackupName = 128,
    kForce = 256,
    kKeep = 512,
    kOnce = 1024,
};

// A row ties a flag in Options to its bit, which lets misplaced_among and the usage text loop over
// the options instead of naming each.
struct CommandOption {
    // Read as options.*option.given. For an option with a value this is its separate "given" flag,
    // so a value equal to the default still counts as given.
    bool Options::*given;
    OptionBit bit;
    const char* value;        // the name of its value in a synopsis ("MM"), or nullptr
    bool in_synopsis;         // named in the synopsis of each command that takes it
    const char* description;  // its line in the usage text; nullptr when its command's line says it
};

constexpr CommandOption kCommandOptions[] = {
    {&Options::check, kCheck, nullptr, true, "say what would change and send nothing"},
    {&Options::show_diff, kDiff, nullptr, true,
     "show the keys that differ, the keypad's side first"},
    {&Options::no_verify, kNoVerify, nullptr, true, "no read-back after programming (Alt+W too)"},
    {&Options::no_backup, kNoBackup, nullptr, true,
     "no copy of what the keypad held (Alt+W too; backups are kept in\n"
     "$XDG_STATE_HOME/vrn718/backups, else ~/.local/state/vrn718/backups)"},
    {&Options::backup_name_given, kBackupName, "NAME", true,
     "the backup's name before its time (default: host-device;\nAlt+W too)"},
    {&Options::json, kJson, nullptr, false, "the result as one JSON object on stdout"},
    {&Options::quiet, kQuiet, nullptr, false, "nothing on stderr but the reason of a failure"},
    {&Options::pitch_given, kPitch, "MM", true, nullptr},
    {&Options::force, kForce, nullptr, true,
     "even the only keyboard of someone logged in at the console"},
    {&Options::keep_given, kKeep, "N", true, nullptr},
    {&Options::once, kOnce, nullptr, true,
     "one read-out (by default two, which must agree byte for byte)"},
};

// What a command needs of the keypad's back end.
enum class KeypadUse {
    // The handler is then called with no back end opened, and the count of bytes sent stays 0.
    kNever,
    kAlways,
    kWhenAnArgumentIsKeypad,  // an argument is the word "keypad"
};

struct CommandDef {
    const char* name;
    const char* arguments;  // their names, one word each ("A B"), "[PORT]" for one that may be
                            // left out; empty for none
    KeypadUse keypad;
    unsigned options;     // the command options it takes (OptionBit)
    const char* summary;  // what it does, for the usage text
    void (*run)(const Arguments&, const Options&, LINK_PORT& keypad, Outcome*);
    // A mistake in the arguments that their count does not show, or nullptr.
    const char* (*arguments_problem)(const Arguments&, const Options&) = nullptr;
    unsigned required = 0;  // the options of `options` it cannot go without
};

constexpr unsigned kProgramming = kNoVerify | kNoBackup | kBackupName | kJson | kQuiet;
// What the screen takes of them, for its Alt+W.
constexpr unsigned kScreenOptions = kNoVerify | kNoBackup | kBackupName;

// In the order the usage text lists them.
constexpr CommandDef kCommands[] = {
    {"apply", "MAP", KeypadUse::kAlways, kProgramming | kCheck | kDiff,
     "program the keypad unless it holds MAP already", apply_command},
    {"write", "MAP", KeypadUse::kAlways, kProgramming,
     "program the keypad, read it back and compare", write_command},
    {"read", "MAP", KeypadUse::kAlways, kOnce | kJson | kQuiet, "read the keypad out into MAP",
     read_command, read_arguments_problem},
    {"verify", "MAP", KeypadUse::kAlways, kJson | kQuiet, "compare the keypad with MAP",
     verify_command},
    {"diff", "A B", KeypadUse::kWhenAnArgumentIsKeypad, kJson | kQuiet,
     "compare two key maps (either may be keypad)", diff_command, diff_arguments_problem},
    {"show", "MAP", KeypadUse::kNever, kQuiet, "print MAP in the text form", show_command},
    {"convert", "IN OUT", KeypadUse::kNever, kQuiet, "key map file <-> text form (OUT ending .txt)",
     convert_command},
    {"backups", "", KeypadUse::kNever, kJson | kQuiet, "the backups, newest first, with their keys",
     backups_command},
    {"backups restore", "[N|FILE]", KeypadUse::kAlways, kProgramming | kCheck | kDiff,
     "apply this keypad's Nth newest backup (1) or FILE", restore_command},
    {"backups prune", "", KeypadUse::kNever, kKeep | kJson | kQuiet,
     "remove all but each keypad's newest N backups", prune_command, nullptr, kKeep},
    {"lint", "MAP", KeypadUse::kNever, kQuiet, "every mistake in MAP as file:line:column",
     lint_command},
    {"legend", "MAP OUT.svg", KeypadUse::kNever, kQuiet | kPitch,
     "printable keycap labels, keys MM apart (19.05)", legend_command},
    {"ports", "", KeypadUse::kNever, kQuiet, "the PS/2 ports, their drivers and serio_raw devices",
     ports_command},
    {"attach", "[PORT]", KeypadUse::kNever, kQuiet | kForce,
     "give PORT (the keyboard port) to serio_raw", attach_command},
    {"release", "[PORT]", KeypadUse::kNever, kQuiet, "give PORT back to atkbd, the keyboard driver",
     release_command},
};

// The words of a command's name: "backups prune" is two.
std::vector<std::string> name_words(const CommandDef& command) {
    std::vector<std::string> words;
    std::string_view name = command.name;
    for (size_t start = 0; start <= name.size();) {
        size_t end = std::min(name.find(' ', start), name.size());
        words.emplace_back(name.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The command the arguments begin with, the one of the most words ("backups prune" before
// "backups"); `words` tells how many its name took.
const CommandDef* find_command(const std::vector<std::string>& arguments, size_t* words) {
    const CommandDef* found = nullptr;
    for (const CommandDef& command : kCommands) {
        std::vector<std::string> name = name_words(command);
        if (name.size() > arguments.size() || (found && name.size() <= *words) ||
            !std::equal(name.begin(), name.end(), arguments.begin()))
            continue;
        found = &command;
        *words = name.size();
    }
    return found;
}

std::string option_name(const CommandOption& option) {
    return std::string(command_option_name(option.given));
}

// How many arguments the command takes: every name, less those in brackets at the least.
bool argument_count_fits(const CommandDef& command, size_t count) {
    // "A B" has one space, so all is 2 and only two arguments fit. "[PORT]" gives 1 for both all
    // and optional, so none or one fits. The empty text needs its own case, since counting spaces
    // and adding one would make it a single name.
    std::string_view names = command.arguments;
    size_t all =
        names.empty() ? 0 : 1 + static_cast<size_t>(std::count(names.begin(), names.end(), ' '));
    size_t optional = static_cast<size_t>(std::count(names.begin(), names.end(), '['));
    return count >= all - optional && count <= all;
}

// "apply MAP [--check] [--diff] [--no-verify] [--no-backup]".
std::string synopsis(const CommandDef& command) {
    std::string text = command.name;
    if (*command.arguments) text += std::string(" ") + command.arguments;
    for (const CommandOption& option : kCommandOptions) {
        if (!(command.options & option.bit) || !option.in_synopsis) continue;
        bool required = command.required & option.bit;
        text += (required ? " " : " [") + option_name(option);
        if (option.value) text += std::string(" ") + option.value;
        text += required ? "" : "]";
    }
    return text;
}

// The commands that take the option, "apply, write"; empty when every command does.
std::vector<std::string> commands_taking(const CommandOption& option) {
    std::vector<std::string> names;
    for (const CommandDef& command : kCommands)
        if (command.options & option.bit) names.emplace_back(command.name);
    if (names.size() == std::size(kCommands)) names.clear();
    return names;
}

// "a, b and c" with `last` " and ", "a, b, c" with ", ".
std::string joined(const std::vector<std::string>& names, const char* last) {
    std::string text;
    // The first name is tested for before the last, so a single name gets no separator.
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

// "--no-verify goes with apply and write only".
std::string misplaced_message(const CommandOption& option) {
    std::vector<std::string> names = commands_taking(option);
    std::string which = names.empty() ? "the commands without the screen" : joined(names, " and ");
    return option_name(option) + " goes with " + which + " only";
}

// `allowed` is a set of OptionBit values. With 0, as misplaced_option passes for the full-screen
// program, any option of kCommandOptions that was given is misplaced. The result is empty when
// nothing is wrong.
std::string misplaced_among(const Options& options, unsigned allowed) {
    for (const CommandOption& option : kCommandOptions)
        if (options.*option.given && !(allowed & option.bit)) return misplaced_message(option);
    return "";
}

bool needs_keypad(const CommandDef& command, const Arguments& args) {
    // Without a default case, a compiler that warns about switches can point out a new KeypadUse
    // value not handled here.
    switch (command.keypad) {
        case KeypadUse::kNever:
            return false;
        case KeypadUse::kAlways:
            return true;
        case KeypadUse::kWhenAnArgumentIsKeypad:
            // "diff keypad a.txt" opens the back end while "diff a.txt b.txt" does not, so two
            // files can be compared with no keypad attached.
            return std::find(args.begin(), args.end(), kKeypadWord) != args.end();
    }
    return false;
}

// Text in two columns: `left` padded to `width`, or on a line of its own when it is wider, then
// `right`, whose further lines start at `indent`.
std::string usage_line(const std::string& left, size_t width, size_t indent,
                       const std::string& right) {
    // With a width of 34 and an indent of 26, a left text of 30 characters gets 4 spaces after it,
    // while one of 34 or more is followed by a new line and 26 spaces. A text exactly as long as
    // the width moves too, as no space would be left between the columns.
    std::string line = left.size() < width ? left + std::string(width - left.size(), ' ')
                                           : left + "\n" + std::string(indent, ' ');
    for (char c : right) line += c == '\n' ? "\n" + std::string(indent, ' ') : std::string(1, c);
    return line + "\n";
}

// Runs the command with the keypad's back end open, counting the bytes sent to the keypad.
long run_on_keypad(const CommandDef& command, const Arguments& args, const Options& options,
                   Outcome* outcome) {
    // The trace is made new before the command reads or writes its maps: one of them must not be
    // it.
    for (const std::string& arg : args)
        if (!options.trace.empty() && arg != kKeypadWord && arg != kStandardStream &&
            platform::same_file(options.trace.c_str(), arg.c_str())) {
            fail(outcome, Status::kFile,
                 shown_name(arg, false) + ": a key map of the command, cannot be the trace too");
            return 0;
        }
    app::OpenFailure failure;
    std::string error = app::open_backends(options, &failure);
    if (!error.empty()) {
        fail(outcome, failure == app::OpenFailure::kKeypad ? Status::kKeypad : Status::kFile,
             error);
        return 0;
    }
    LINK_PORT keypad = link_port(platform::port_backend());
    command.run(args, options, keypad, outcome);
    std::string trace_error = app::close_backends();
    if (!trace_error.empty() && !outcome->failed)
        fail(outcome, Status::kFile, trace_error);
    else if (!trace_error.empty())
        outcome->msg += "; " + trace_error;
    return keypad.sent;
}

}  // namespace

// Writes to standard error directly, since no Outcome exists at this stage, and returns the status
// so that run_command can end with it.
int usage_error(const std::string& message) {
    fprintf(stderr, "vrn718: %s\n%s", message.c_str(), kHelpPointer);
    return static_cast<int>(Status::kUsage);
}

std::vector<CommandSpelling> command_spellings() {
    std::vector<CommandSpelling> spellings;
    for (const CommandDef& command : kCommands) {
        CommandSpelling spelling = {
            command.name, command.arguments, {}, command.keypad != KeypadUse::kNever};
        for (const CommandOption& option : kCommandOptions)
            if (command.options & option.bit) spelling.options.push_back(option_name(option));
        spellings.push_back(spelling);
    }
    return spellings;
}

std::string misplaced_option(const Options& options) {
    return misplaced_among(options, kScreenOptions);
}

bool is_command_name(const std::string& name) {
    return std::any_of(std::begin(kCommands), std::end(kCommands),
                       [&name](const CommandDef& command) { return name == command.name; });
}

std::string commands_usage() {
    std::string text =
        "\nWithout the screen (MAP is a key map file or its text form; messages on stderr):\n";
    for (const CommandDef& command : kCommands) {
        // diff shows [OPTIONS] as well, since its arguments may name the keypad.
        std::string shown = command.keypad == KeypadUse::kNever ? "vrn718 " : "vrn718 [OPTIONS] ";
        text += usage_line("  " + shown + synopsis(command), 34, 26, command.summary);
    }
    text +=
        "  -            standard input as any map a command reads (MAP, IN, A or B);\n"
        "               standard output as convert's OUT, read's MAP, legend's OUT.svg\n"
        "  --           ends the options\n";
    for (const CommandOption& option : kCommandOptions) {
        if (!option.description) continue;
        // kCheck gives "apply: " before its description; an option that every command takes gives
        // an empty list and so no prefix.
        std::string which = joined(commands_taking(option), ", ");
        if (!which.empty()) which += ": ";
        text += usage_line("  " + option_name(option), 15, 15, which + option.description);
    }
    return text +
           "Exit status: 0 success (verify, diff: equal; apply: changed or not), 1 the maps "
           "differ,\n"
           "  2 bad usage, 3 the keypad or link failed, 4 a file could not be read, parsed or "
           "written,\n"
           "  128+N stopped by signal N (129 SIGHUP, 130 SIGINT, 143 SIGTERM) after reporting what "
           "it left;\n"
           "  the screen: 0 once Alt+X ends it, even after a failure it showed (Program error!)\n";
}

int run_command(const Options& options) {
    size_t words = 0;
    const CommandDef* found = find_command(options.arguments, &words);
    if (!found) return usage_error("unknown command '" + options.arguments[0] + "'");
    const CommandDef& command = *found;
    Arguments args(options.arguments.begin() + static_cast<long>(words), options.arguments.end());
    if (!argument_count_fits(command, args.size()))
        return usage_error("usage: vrn718 [OPTIONS] " + synopsis(command));
    std::string misplaced = misplaced_among(options, command.options);
    if (!misplaced.empty()) return usage_error(misplaced);
    for (const CommandOption& option : kCommandOptions)
        if ((command.required & option.bit) && !(options.*option.given))
            return usage_error("usage: vrn718 [OPTIONS] " + synopsis(command));
    if (command.arguments_problem)
        if (const char* problem = command.arguments_problem(args, options))
            return usage_error(problem);
    int64_t start_us = platform::clock().now_us();
    Outcome outcome;
    long sent = 0;
    // A command that needs no keypad is handed a controller with nothing behind it.
    platform::UnconnectedPorts nothing;
    LINK_PORT unconnected = link_port(nothing);
    if (needs_keypad(command, args))
        sent = run_on_keypad(command, args, options, &outcome);
    else
        command.run(args, options, unconnected, &outcome);
    double seconds = static_cast<double>(platform::clock().now_us() - start_us) / 1e6;
    int status = report(outcome, options, command.name, sent, seconds);
    int sig = platform::stop_signal();
    return sig ? platform::stopped_status(sig) : status;
}

}  // namespace cli
