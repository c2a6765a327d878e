// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/os/state_folder.h"

namespace cli {

// Turns the command line into an Options object and a Command saying what to do with it. One
// table, kOptionNames, drives the work: parse_options looks each word up in it, reads a value with
// the row's own function and sets the row's switch. The completion list and command_option_name
// read the same table, so they follow a change to a row. The fault tables are likewise shared by
// the parser and fault_words. An option's scope is only passed on through option_spellings;
// parse_options does not enforce it.
const char kOptionsUsage[] =
    "vrn718 [--sim-memory FILE] [--sim-fault FAULT] [--device DEV] [--trace FILE] [--help] "
    "[--version]\n"
    "  -h, --help         this text\n"
    "  -V, --version      the program's version\n"
    "  --sim-memory FILE  memory file of the simulated keypad\n"
    "                     (default: $XDG_STATE_HOME/vrn718/keypad.mem, else "
    "~/.local/state/vrn718/keypad.mem)\n"
    "  --sim-fault FAULT  absent | stuck | nak:N | silent:N | cut:N | drop:N\n"
    "  --device DEV       the real keypad behind a serio_raw device, e.g. /dev/serio_raw0\n"
    "  --trace FILE       one line per byte on the keypad link: \"> EB\" sent, \"< FA\" received,\n"
    "                     \"< timeout\" for a wait that ran out\n"
    "  --no-mouse         the screen takes no mouse clicks\n"
    "vrn718 [OPTIONS] MAP the screen with MAP (a key map file or its text form) loaded\n";

const char kHelpPointer[] = "Try 'vrn718 --help' for more information.\n";

namespace {

// A count of at least 1, in decimal.
bool parse_count(std::string_view text, long* count) {
    // Nine digits make at most 999999999, which fits a 32-bit long, so the loop below cannot
    // overflow.
    if (text.empty() || text.size() > 9) return false;
    long value = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9') return false;
        // "12" goes 0, 1, 12.
        value = value * 10 + (digit - '0');
    }
    // Refuses "0" and "000"; `count` is written only for an accepted number.
    if (value < 1) return false;
    *count = value;
    return true;
}

// The faults of the simulated keypad: those named alone, and those a count follows.
const struct {
    std::string_view name;
    sim::Fault::Kind kind;
} kPlainFaults[] = {{"absent", sim::Fault::kAbsent}, {"stuck", sim::Fault::kStuck}};
// The colon is part of the prefix: it separates the count here and shows in fault_words that one
// follows.
const struct {
    std::string_view prefix;
    sim::Fault::Kind kind;
} kCountedFaults[] = {{"nak:", sim::Fault::kNak},
                      {"silent:", sim::Fault::kSilent},
                      {"cut:", sim::Fault::kCut},
                      {"drop:", sim::Fault::kDrop}};

bool parse_fault(std::string_view text, Options* options) {
    for (const auto& plain : kPlainFaults) {
        // The whole word must match, so "stuck:2" is not a plain fault, and with no such prefix
        // below it is refused.
        if (text != plain.name) continue;
        options->sim_fault.kind = plain.kind;
        return true;
    }
    for (const auto& counted : kCountedFaults) {
        if (!text.starts_with(counted.prefix)) continue;
        // The count is read before the kind is set, so a refused fault changes neither. "nak:3"
        // gives kNak with n = 3; "nak:" leaves an empty count and fails.
        if (!parse_count(text.substr(counted.prefix.size()), &options->sim_fault.n)) return false;
        options->sim_fault.kind = counted.kind;
        return true;
    }
    return false;
}

// A name that is one part of a file name: letters, digits, '.', '_' and '-', not beginning with
// a dot or a dash, at most 64 of them.
bool is_name_part(std::string_view text) {
    if (text.empty() || text.size() > 64 || text[0] == '.' || text[0] == '-') return false;
    for (char c : text)
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') &&
            c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

// A length in millimetres: digits with at most one decimal point, above 0.
bool parse_millimetres(std::string_view text, double* value) {
    // Letting through only digits and one point keeps signs, exponents, hexadecimal and "inf" from
    // strtod, which would accept them. "19.05" and ".5" pass; "1.2.3" fails because its first and
    // last points differ.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != text.npos ||
        text.find('.') != text.rfind('.') || text == ".")
        return false;
    *value = std::strtod(std::string(text).c_str(), nullptr);
    // `value` has already been written here, so "0" is refused but leaves 0 behind.
    return *value > 0;
}

// How an option's value is taken into the options: empty, or why the value is refused.
using TakeValue = std::string (*)(std::string_view value, Options* options);

// A value kept as it is given: a file or a device.
template <auto field>
std::string take_text(std::string_view value, Options* options) {
    // Accepts any text; parse_options has already turned away an empty value.
    options->*field = value;
    return "";
}
std::string take_sim_fault(std::string_view value, Options* options) {
    if (parse_fault(value, options)) return "";
    return "bad fault '" + std::string(value) +
           "' (absent, stuck, nak:N, silent:N, cut:N or drop:N)";
}
std::string take_pitch(std::string_view value, Options* options) {
    if (parse_millimetres(value, &options->pitch_mm)) return "";
    return "bad pitch '" + std::string(value) + "' (millimetres, e.g. 19.05)";
}
std::string take_backup_name(std::string_view value, Options* options) {
    if (!is_name_part(value))
        return "bad backup name '" + std::string(value) + "' (letters, digits, '.', '_' and '-')";
    // Stored only after the check, so a refused name does not reach the options.
    options->backup_name = value;
    return "";
}
std::string take_keep(std::string_view value, Options* options) {
    if (parse_count(value, &options->keep)) return "";
    return "bad count '" + std::string(value) + "' for --keep (1 or more)";
}

// An option's row: its spellings, where it belongs, what its value is and how it is taken, and
// what it turns on.
struct OptionName {
    std::string_view name;
    std::string_view alias;  // its short spelling ("-h"), or empty
    OptionScope scope;
    OptionValue value;                   // kNone for an option without a value
    TakeValue take = nullptr;            // how its value is read, for an option with one
    // Rows such as --keep have both `take` and this switch: one stores the value, the other
    // records that it was given.
    bool Options::*switch_on = nullptr;  // what a command option turns on
};

using enum OptionScope;
using enum OptionValue;
// A row's position is also its slot in the `seen` array of parse_options. A row whose value is not
// kNone needs a `take` function, or its value would be consumed and dropped.
constexpr OptionName kOptionNames[] = {
    {"--sim-memory", "", kBackEnd, kFile, take_text<&Options::sim_memory>},
    {"--sim-fault", "", kBackEnd, kFault, take_sim_fault},
    {"--device", "", kBackEnd, kDevice, take_text<&Options::device>},
    {"--trace", "", kBackEnd, kFile, take_text<&Options::trace>},
    {"--no-verify", "", kCommand, kNone, nullptr, &Options::no_verify},
    {"--no-mouse", "", kScreen, kNone, nullptr, &Options::no_mouse},
    {"--no-backup", "", kCommand, kNone, nullptr, &Options::no_backup},
    {"--check", "", kCommand, kNone, nullptr, &Options::check},
    {"--diff", "", kCommand, kNone, nullptr, &Options::show_diff},
    {"--json", "", kCommand, kNone, nullptr, &Options::json},
    {"--quiet", "", kCommand, kNone, nullptr, &Options::quiet},
    {"--pitch", "", kCommand, kMillimetres, take_pitch, &Options::pitch_given},
    {"--backup-name", "", kCommand, kName, take_backup_name, &Options::backup_name_given},
    {"--force", "", kCommand, kNone, nullptr, &Options::force},
    {"--keep", "", kCommand, kCount, take_keep, &Options::keep_given},
    {"--once", "", kCommand, kNone, nullptr, &Options::once},
    {"--help", "-h", kAnywhere, kNone},
    {"--version", "-V", kAnywhere, kNone},
};

// The row of the option spelt `name`, or nullptr.
const OptionName* option_named(std::string_view name) {
    // Most rows have an empty alias. Without the emptiness test an empty word, or one that begins
    // with '=', would match the first of them.
    for (const OptionName& option : kOptionNames)
        if (option.name == name || (!option.alias.empty() && option.alias == name)) return &option;
    return nullptr;
}

// Sets the message and returns the code together, so that parse_options can leave in one
// statement.
Command usage_error(std::string* error, std::string text) {
    *error = std::move(text);
    return Command::kUsageError;
}

}  // namespace

std::vector<OptionSpelling> option_spellings() {
    std::vector<OptionSpelling> spellings;
    for (const OptionName& option : kOptionNames) {
        spellings.push_back({option.name, option.scope, option.value});
        // An option with a short spelling gives two entries, "--help" and "-h", with the same
        // scope and value.
        if (!option.alias.empty()) spellings.push_back({option.alias, option.scope, option.value});
    }
    return spellings;
}

std::vector<std::string> fault_words() {
    std::vector<std::string> words;
    for (const auto& plain : kPlainFaults) words.emplace_back(plain.name);
    for (const auto& counted : kCountedFaults) words.emplace_back(counted.prefix);
    return words;
}

std::string_view command_option_name(bool Options::*given) {
    // Searches the table backwards from field to name: &Options::keep_given gives "--keep".
    for (const OptionName& option : kOptionNames)
        if (option.switch_on == given) return option.name;
    return {};
}

Command parse_options(int argc, const char* const* argv, Options* options, std::string* error) {
    *options = {};
    // Recognised only as the first word and handled before the table, because the words after it
    // belong to a line still being typed and must not be judged as options.
    if (argc >= 2 && std::string_view(argv[1]) == "--complete") {
        options->arguments.assign(argv + 2, argv + argc);
        return Command::kComplete;
    }
    // One slot per row, not per spelling, so "-h --help" counts as the same option given twice.
    bool seen[std::size(kOptionNames)] = {};
    // `name` must be a spelling in the table: the slot is computed from the row's address, and a
    // null row has none.
    auto given_flag = [&seen](std::string_view name) -> bool& {
        return seen[option_named(name) - kOptionNames];
    };
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Only the first "--" is swallowed; a later one is an ordinary argument.
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        // After "--" every word is an argument; "-" alone is standard input or output.
        if (options_ended || arg == "-") {
            options->arguments.emplace_back(arg);
            continue;
        }
        // Cuts at the first '=' only, so "--trace=a=b" is the option --trace with the value "a=b".
        // Without '=' the name is the whole word.
        std::string_view name = arg.substr(0, arg.find('='));
        const OptionName* option = option_named(name);
        if (!option) {
            // A dash marks a mistyped option. Other words are kept whole, '=' included, and
            // options may still follow them.
            if (arg.starts_with("-"))
                return usage_error(error, "unknown option '" + std::string(name) + "'");
            options->arguments.emplace_back(arg);
            continue;
        }
        bool takes_value = option->value != kNone;
        bool& given = seen[option - kOptionNames];
        if (given) return usage_error(error, "option '" + std::string(name) + "' given twice");
        given = true;
        std::string_view value;
        // A name shorter than the word means an '=' was there, even if nothing comes after it.
        if (name.size() < arg.size()) {
            if (!takes_value)
                return usage_error(error, "option '" + std::string(name) + "' takes no value");
            value = arg.substr(name.size() + 1);
        } else if (takes_value) {
            if (i + 1 == argc)
                return usage_error(error, "option '" + std::string(name) + "' needs a value");
            // The next word is taken whatever it looks like, so "--trace --help" traces to a file
            // called "--help"; the increment keeps it from being parsed again.
            value = argv[++i];
        }
        // Catches both "--trace=" and an empty word after "--trace".
        if (takes_value && value.empty())
            return usage_error(error, "option '" + std::string(name) + "' needs a value");
        if (option->take) {
            std::string refusal = option->take(value, options);
            if (!refusal.empty()) return usage_error(error, std::move(refusal));
        }
        // Set after the value was accepted, so pitch_given implies a pitch_mm above 0, and
        // keep_given a count of at least 1.
        if (option->switch_on) options->*option->switch_on = true;
    }
    // Checked after the loop, so the order of the options does not matter, and before --help, so a
    // contradictory line is an error even when it asks for help.
    bool simulated = given_flag("--sim-memory") || given_flag("--sim-fault");
    if (simulated && given_flag("--device"))
        return usage_error(
            error,
            "--device is a real keypad; --sim-memory and --sim-fault are for the simulated one");
    // Help wins when --version is given too.
    if (given_flag("--help")) return Command::kHelp;
    if (given_flag("--version")) return Command::kVersion;
    // The default memory file is chosen only for a run without a device; --sim-fault alone
    // therefore uses it as well.
    if (options->device.empty() && options->sim_memory.empty())
        options->sim_memory = platform::default_sim_memory_path();
    return Command::kRun;
}

}  // namespace cli
