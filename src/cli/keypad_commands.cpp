#include "cli/keypad_commands.h"

#include <unistd.h>

#include "cli/backups.h"
#include "cli/compare.h"
#include "cli/keymap_text.h"
#include "cli/keypad_link.h"
#include "cli/map_files.h"

namespace cli {
namespace {

bool load(const std::string& path, KeyMapSnapshot* map, Outcome* outcome) {
    std::string error;
    if (load_map(path, map, &error)) return true;
    fail(outcome, Status::kFile, error);
    return false;
}

// A map the keypad cannot hold is refused before anything is sent, as the map's fault.
bool check_fits(const KeyMapSnapshot& map, Outcome* outcome) {
    std::string error;
    if (keypad_can_hold(map, &error)) return true;
    fail(outcome, Status::kFile, error);
    return false;
}

// A read-out that was cut or refused fails; its part never stands for the keypad.
bool read(KeyMapSnapshot* map, Outcome* outcome, const std::string& consequence) {
    std::string error;
    if (read_keypad(map, &error)) return true;
    fail(outcome, Status::kKeypad, error + consequence);
    return false;
}

bool get_map(const std::string& name, KeyMapSnapshot* map, Outcome* outcome) {
    return name == kKeypadWord ? read(map, outcome, "") : load(name, map, outcome);
}

bool back_up(const KeyMapSnapshot& keypad, const platform::Options& options, Outcome* outcome) {
    std::string error;
    if (save_backup(keypad, keypad_name(options.device), &outcome->backup, &error)) return true;
    outcome->backup.clear();
    fail(outcome, Status::kFile,
         "cannot back the keypad up: " + error +
             "; the keypad was not programmed (--no-backup programs it without a backup)");
    return false;
}

// "3 keys and the options" from a difference report (two lines a key, one an option).
std::string count_differences(const std::string& report) {
    int key_lines = 0;
    bool options = false;
    for (size_t start = 0; start < report.size(); start = report.find('\n', start) + 1) {
        if (report.compare(start, 8, "options ") == 0)
            options = true;
        else
            ++key_lines;
    }
    int keys = key_lines / 2;
    std::string text = keys == 0 ? "" : std::to_string(keys) + (keys == 1 ? " key" : " keys");
    if (options) text += keys == 0 ? "the options" : " and the options";
    return text;
}

// Programs the keypad with the map, reads it back and compares.
void program_and_verify(const KeyMapSnapshot& map, const std::string& path,
                        const platform::Options& options, Outcome* outcome) {
    std::string kept = outcome->backup.empty() ? "" : "; what it held is in " + outcome->backup;
    std::string error;
    outcome->changed = true;  // a run that fails half-way leaves the keypad half-programmed
    if (!program_keypad(map, isatty(STDERR_FILENO) && !options.quiet, &error))
        return fail(outcome, Status::kKeypad, error + kept);
    if (options.no_verify) {
        outcome->msg = "wrote " + path + " to the keypad (not verified: --no-verify)" + kept;
        return;
    }
    KeyMapSnapshot keypad;
    if (!read(&keypad, outcome, "")) {
        outcome->msg = "wrote " + path + ", but the read-back failed: " + outcome->msg + kept;
        return;
    }
    outcome->differences = compare_keymaps(map, path, keypad, kKeypadWord);
    if (!outcome->differences.empty())
        return fail(outcome, Status::kDiffer,
                    "verify failed: the keypad holds a key map other than " + path + kept);
    outcome->verified = true;
    outcome->msg = "wrote " + path + " to the keypad and verified it" + kept;
}

}  // namespace

void apply_command(const Arguments& args, const platform::Options& options, Outcome* outcome) {
    const std::string& path = args[0];
    KeyMapSnapshot map, keypad;
    if (!load(path, &map, outcome) || !check_fits(map, outcome) ||
        !read(&keypad, outcome, "; the keypad was not programmed"))
        return;
    std::string differences = compare_keymaps(keypad, kKeypadWord, map, path);
    if (options.show_diff) {
        outcome->differences = differences;
        outcome->has_diff = true;
        outcome->before = format_keymap_text(keypad);
        outcome->after = format_keymap_text(as_read_back(map));
    }
    if (differences.empty()) {
        outcome->verified = true;
        outcome->msg = "the keypad already holds " + path + "; nothing was written";
        return;
    }
    if (options.check) {
        outcome->changed = true;
        outcome->msg = "the keypad differs from " + path + " in " + count_differences(differences) +
                       "; --check: nothing was written";
        return;
    }
    if (!options.no_backup && !back_up(keypad, options, outcome)) return;
    program_and_verify(map, path, options, outcome);
}

void write_command(const Arguments& args, const platform::Options& options, Outcome* outcome) {
    const std::string& path = args[0];
    KeyMapSnapshot map, keypad;
    if (!load(path, &map, outcome) || !check_fits(map, outcome)) return;
    if (!options.no_backup &&
        (!read(&keypad, outcome,
               "; the keypad was not programmed (--no-backup programs it without a backup)") ||
         !back_up(keypad, options, outcome)))
        return;
    program_and_verify(map, path, options, outcome);
}

void read_command(const Arguments& args, const platform::Options&, Outcome* outcome) {
    KeyMapSnapshot keypad;
    std::string error;
    if (!read(&keypad, outcome, "; nothing was written")) return;
    if (!save_map(args[0], form_for_name(args[0]), keypad, &error))
        return fail(outcome, Status::kFile, error);
    outcome->msg = "read the keypad into " + args[0];
}

void verify_command(const Arguments& args, const platform::Options&, Outcome* outcome) {
    KeyMapSnapshot map, keypad;
    if (!load(args[0], &map, outcome) || !read(&keypad, outcome, "")) return;
    outcome->differences = compare_keymaps(map, args[0], keypad, kKeypadWord);
    outcome->verified = outcome->differences.empty();
    if (outcome->verified) {
        outcome->msg = "the keypad holds " + args[0];
    } else {
        outcome->status = Status::kDiffer;
        outcome->msg = "the keypad differs from " + args[0];
    }
}

void diff_command(const Arguments& args, const platform::Options&, Outcome* outcome) {
    KeyMapSnapshot a, b;
    if (!get_map(args[0], &a, outcome) || !get_map(args[1], &b, outcome)) return;
    outcome->differences = compare_keymaps(a, args[0], b, args[1]);
    bool equal = outcome->differences.empty();
    if (!equal) outcome->status = Status::kDiffer;
    outcome->msg =
        args[0] + (equal ? " and " + args[1] + " are equal" : " differs from " + args[1]);
    outcome->msg_for_json_only = true;
}

}  // namespace cli
