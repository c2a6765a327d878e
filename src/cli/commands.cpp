#include "cli/commands.h"

#include <cstdio>
#include <string>

#include "cli/backups.h"
#include "cli/keymap_text.h"
#include "cli/keypad_commands.h"
#include "cli/keypad_link.h"
#include "cli/legend.h"
#include "cli/map_files.h"
#include "cli/outcome.h"
#include "cli/ports_command.h"
#include "platform/backends.h"
#include "platform/clock.h"
#include "platform/ports.h"

namespace cli {
namespace {

void show_command(const Arguments& args, const platform::Options&, Outcome* outcome) {
    KeyMapSnapshot map;
    std::string error;
    if (!load_map(args[0], &map, &error)) return fail(outcome, Status::kFile, error);
    fputs(format_keymap_text(map).c_str(), stdout);
}

// To standard output a map goes in the other form than it came in.
void convert_command(const Arguments& args, const platform::Options&, Outcome* outcome) {
    KeyMapSnapshot map;
    std::string error;
    MapForm in_form;
    if (!load_map(args[0], &map, &error, &in_form)) return fail(outcome, Status::kFile, error);
    MapForm out_form = form_for_name(args[1]);
    if (args[1] == kStandardStream)
        out_form = in_form == MapForm::kText ? MapForm::kImage : MapForm::kText;
    if (!save_map(args[1], out_form, map, &error)) fail(outcome, Status::kFile, error);
}

// The mistakes are its output; only the count goes to standard error.
void lint_command(const Arguments& args, const platform::Options&, Outcome* outcome) {
    std::vector<std::string> mistakes = map_mistakes(args[0]);
    std::string error;
    KeyMapSnapshot map;
    if (mistakes.empty() && load_map(args[0], &map, &error) && !keypad_can_hold(map, &error)) {
        // Lint sends nothing, so what keypad_can_hold adds about it does not belong here.
        error = error.substr(0, error.find("; nothing was sent"));
        mistakes.push_back(shown_name(args[0], false) + ": " + error);
    }
    for (const std::string& mistake : mistakes) printf("%s\n", mistake.c_str());
    if (!mistakes.empty())
        fail(outcome, Status::kFile,
             std::to_string(mistakes.size()) +
                 (mistakes.size() == 1 ? " mistake in " : " mistakes in ") +
                 shown_name(args[0], false));
}

void legend_command(const Arguments& args, const platform::Options& options, Outcome* outcome) {
    KeyMapSnapshot map;
    std::string error, svg;
    if (!load_map(args[0], &map, &error)) return fail(outcome, Status::kFile, error);
    double pitch = options.pitch_given ? options.pitch_mm : kDefaultPitchMm;
    if (!draw_legend(map, shown_name(args[0], false), pitch, &svg, &error))
        return fail(outcome, Status::kUsage, error);
    if (!write_output(args[1], svg, &error)) fail(outcome, Status::kFile, error);
}

void backups_command(const Arguments&, const platform::Options&, Outcome* outcome) {
    std::vector<std::string> paths;
    std::string error;
    if (!list_backups(&paths, &error)) return fail(outcome, Status::kFile, error);
    for (const std::string& path : paths) puts(path.c_str());
}

// The options that belong to some commands only.
enum OptionBit : unsigned {
    kNoVerify = 1,
    kNoBackup = 2,
    kCheck = 4,
    kDiff = 8,
    kJson = 16,
    kQuiet = 32,
    kPitch = 64,
};

struct CommandOption {
    bool platform::Options::*given;
    OptionBit bit;
    const char* misplaced;
};

constexpr CommandOption kCommandOptions[] = {
    {&platform::Options::no_verify, kNoVerify, "--no-verify goes with write and apply only"},
    {&platform::Options::no_backup, kNoBackup, "--no-backup goes with write and apply only"},
    {&platform::Options::check, kCheck, "--check goes with apply only"},
    {&platform::Options::show_diff, kDiff, "--diff goes with apply only"},
    {&platform::Options::json, kJson, "--json goes with apply, write, verify, read and diff only"},
    {&platform::Options::quiet, kQuiet, "--quiet goes with the commands without the screen only"},
    {&platform::Options::pitch_given, kPitch, "--pitch goes with legend only"},
};

struct CommandDef {
    const char* name;
    size_t arguments;
    const char* synopsis;
    void (*run)(const Arguments&, const platform::Options&, Outcome*);
    unsigned options;
};

constexpr unsigned kProgramming = kNoVerify | kNoBackup | kJson | kQuiet;

constexpr CommandDef kCommands[] = {
    {"apply", 1, "apply MAP [--check] [--diff] [--no-verify] [--no-backup]", apply_command,
     kProgramming | kCheck | kDiff},
    {"write", 1, "write MAP [--no-verify] [--no-backup]", write_command, kProgramming},
    {"read", 1, "read MAP", read_command, kJson | kQuiet},
    {"verify", 1, "verify MAP", verify_command, kJson | kQuiet},
    {"diff", 2, "diff A B", diff_command, kJson | kQuiet},
    {"show", 1, "show MAP", show_command, kQuiet},
    {"convert", 2, "convert IN OUT", convert_command, kQuiet},
    {"backups", 0, "backups", backups_command, kQuiet},
    {"lint", 1, "lint MAP", lint_command, kQuiet},
    {"legend", 2, "legend MAP OUT.svg [--pitch MM]", legend_command, kQuiet | kPitch},
    {"ports", 0, "ports", ports_command, kQuiet},
};

std::string misplaced_among(const platform::Options& options, unsigned allowed) {
    for (const CommandOption& option : kCommandOptions)
        if (options.*option.given && !(allowed & option.bit)) return option.misplaced;
    return "";
}

int usage_error(const std::string& message) {
    fprintf(stderr, "vrn718: %s\n%s", message.c_str(), platform::kHelpPointer);
    return static_cast<int>(Status::kUsage);
}

bool needs_keypad(const CommandDef& command, const Arguments& args) {
    std::string name = command.name;
    if (name == "apply" || name == "write" || name == "read" || name == "verify") return true;
    if (name == "diff") return args[0] == kKeypadWord || args[1] == kKeypadWord;
    return false;
}

// Runs the command with the keypad's back end open, counting the bytes sent to the keypad.
long run_on_keypad(const CommandDef& command, const Arguments& args,
                   const platform::Options& options, Outcome* outcome) {
    platform::OpenFailure failure;
    std::string error = platform::open_backends(options, &failure);
    if (!error.empty()) {
        fail(outcome, failure == platform::OpenFailure::kTrace ? Status::kFile : Status::kKeypad,
             error);
        return 0;
    }
    CountingPorts counter(platform::port_backend());
    platform::set_port_backend(&counter);
    command.run(args, options, outcome);
    long sent = counter.sent();
    platform::close_backends();
    return sent;
}

}  // namespace

std::string misplaced_option(const platform::Options& options) {
    return misplaced_among(options, 0);
}

int run_command(const platform::Options& options) {
    const std::string& name = options.arguments[0];
    Arguments args(options.arguments.begin() + 1, options.arguments.end());
    for (const CommandDef& command : kCommands) {
        if (name != command.name) continue;
        if (args.size() != command.arguments)
            return usage_error(std::string("usage: vrn718 [OPTIONS] ") + command.synopsis);
        std::string misplaced = misplaced_among(options, command.options);
        if (!misplaced.empty()) return usage_error(misplaced);
        if (name == "diff" && args[0] == kStandardStream && args[1] == kStandardStream)
            return usage_error("only one of A and B can be standard input");
        int64_t start_us = platform::clock().now_us();
        Outcome outcome;
        long sent = 0;
        if (needs_keypad(command, args))
            sent = run_on_keypad(command, args, options, &outcome);
        else
            command.run(args, options, &outcome);
        double seconds = static_cast<double>(platform::clock().now_us() - start_us) / 1e6;
        return report(outcome, options, command.name, sent, seconds);
    }
    return usage_error("unknown command '" + name + "'");
}

}  // namespace cli
