#include "cli/keypad_commands.h"

#include <unistd.h>

#include <cstdint>
#include <vector>

#include "cli/backups.h"
#include "cli/compare.h"
#include "cli/keypad_link.h"
#include "cli/map_files.h"
#include "files/keymap_text.h"
#include "platform/printable_name.h"
#include "platform/stop.h"

namespace cli {
namespace {

// A file name in a message, its control characters escaped.
std::string shown(const std::string& path) {
    return platform::printable_name(path);
}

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

bool back_up(const KeyMapSnapshot& keypad, const Options& options, Outcome* outcome) {
    std::string error;
    if (save_backup(keypad, backup_label(options.device, options.backup_name), &outcome->backup,
                    &error))
        return true;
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

std::string kept_in_backup(const Outcome& outcome) {
    return outcome.backup.empty() ? "" : "; what it held is in " + shown(outcome.backup);
}

// Programs the keypad with the whole map, reads it back and compares; a read-back that differs
// gives the differences instead of what they were before. `why` comes first in the message when
// the whole map is a second try.
void program_and_verify(const KeyMapSnapshot& map, const std::string& path, const Options& options,
                        Outcome* outcome, const std::string& why = "") {
    std::string kept = kept_in_backup(*outcome);
    std::string error;
    if (int sig = platform::stop_signal())
        return fail(outcome, Status::kKeypad,
                    "stopped by " + platform::signal_name(sig) +
                        " before programming; nothing was sent" + kept);
    outcome->changed = true;  // a run that fails half-way leaves the keypad half-programmed
    outcome->write = "full";
    bool closing_refused = false;
    if (!program_keypad(map, isatty(STDERR_FILENO) && !options.quiet, &error, &closing_refused) &&
        (!closing_refused || options.no_verify))
        return fail(outcome, Status::kKeypad, why + error + kept);
    // The keypad took the map but refused its end: the read-back tells whether the map is there.
    std::string refusal = closing_refused ? ", but " + error : "";
    if (options.no_verify) {
        outcome->msg =
            why + "wrote " + shown(path) + " to the keypad (not verified: --no-verify)" + kept;
        return;
    }
    KeyMapSnapshot keypad;
    if (!read(&keypad, outcome, "")) {
        outcome->msg = why + "wrote " + shown(path) + refusal +
                       (refusal.empty() ? ", but" : ", and") +
                       " the read-back failed: " + outcome->msg + kept;
        return;
    }
    std::string read_back = compare_keymaps(keypad, kKeypadWord, map, path);
    if (!read_back.empty()) {
        outcome->differences = read_back;
        outcome->differences_in_json_only = false;
        return fail(outcome, Status::kDiffer,
                    why + "verify failed: the keypad holds a key map other than " + shown(path) +
                        refusal + kept);
    }
    outcome->verified = true;
    outcome->msg = why + "wrote " + shown(path) + " to the keypad and verified it" + refusal + kept;
}

// Programs only the bytes in which the keypad's memory differs from what the map needs, judged
// from what a full write of `held` (its read-out) left, and reads it back. The keypad may hold
// its map otherwise (programmed by other means, or left half-way by a run that was cut): when
// the read-back differs, the whole map is written after all. When no byte differs although the
// read-out does, the keypad is such a one already.
void program_differences_and_verify(const KeyMapSnapshot& held, const KeyMapSnapshot& map,
                                    const std::string& path, const Options& options,
                                    Outcome* outcome) {
    std::string kept = kept_in_backup(*outcome);
    std::string error;
    long planned = 0, whole = 0;
    outcome->changed = true;
    outcome->write = "partial";
    if (!program_differences(held, map, isatty(STDERR_FILENO) && !options.quiet, &planned, &whole,
                             &error))
        return fail(outcome, Status::kKeypad, error + kept);
    std::string sent = std::to_string(planned) + " of " + std::to_string(whole) + " bytes";
    KeyMapSnapshot keypad;
    if (planned > 0) {
        if (!read(&keypad, outcome, "")) {
            outcome->msg = "wrote what differed from " + shown(path) + " to the keypad (" + sent +
                           "), but the read-back failed: " + outcome->msg + kept;
            return;
        }
        if (compare_keymaps(keypad, kKeypadWord, map, path).empty()) {
            outcome->verified = true;
            outcome->msg = "wrote what differed from " + shown(path) + " to the keypad (" + sent +
                           ") and verified it" + kept;
            return;
        }
    }
    // Only where no byte differed is it known that the keypad held its map otherwise; after a
    // partial write it may as well have lost a byte it acknowledged.
    std::string why =
        planned > 0
            ? "the keypad did not read back as " + shown(path) + " after the " + sent +
                  " that differed (it did not keep them all, or held its map otherwise than a "
                  "full write leaves it)"
            : "the keypad's memory seemed to hold " + shown(path) +
                  " already, but its read-out differs (it held its map otherwise than a full "
                  "write leaves it)";
    program_and_verify(map, path, options, outcome, why + "; a full write followed: ");
}

}  // namespace

void apply_command(const Arguments& args, const Options& options, Outcome* outcome) {
    const std::string& path = args[0];
    KeyMapSnapshot map, keypad;
    if (!load(path, &map, outcome) || !check_fits(map, outcome) ||
        !read(&keypad, outcome, "; the keypad was not programmed"))
        return;
    std::string differences = compare_keymaps(keypad, kKeypadWord, map, path);
    // The JSON always tells what differs; standard output only with --diff.
    outcome->differences = differences;
    outcome->differences_in_json_only = !options.show_diff;
    if (options.show_diff) {
        outcome->has_diff = true;
        outcome->before = format_keymap_text(keypad);
        outcome->after = format_keymap_text(as_read_back(map));
    }
    if (differences.empty()) {
        outcome->verified = true;
        outcome->msg = "the keypad already holds " + shown(path) + "; nothing was written";
        return;
    }
    if (options.check) {
        outcome->changed = true;
        outcome->msg = "the keypad differs from " + shown(path) + " in " +
                       count_differences(differences) + "; --check: nothing was written";
        return;
    }
    if (!options.no_backup && !back_up(keypad, options, outcome)) return;
    // What is written in part is known good only once it has been read back.
    if (options.no_verify) return program_and_verify(map, path, options, outcome);
    program_differences_and_verify(keypad, map, path, options, outcome);
}

void write_command(const Arguments& args, const Options& options, Outcome* outcome) {
    const std::string& path = args[0];
    KeyMapSnapshot map, keypad;
    if (!load(path, &map, outcome) || !check_fits(map, outcome)) return;
    // Skipping the backup only helps where it could not be written: a read-out that failed
    // would fail the same way after programming.
    if (!options.no_backup && (!read(&keypad, outcome, "; the keypad was not programmed") ||
                               !back_up(keypad, options, outcome)))
        return;
    program_and_verify(map, path, options, outcome);
}

void read_command(const Arguments& args, const Options& options, Outcome* outcome) {
    KeyMapSnapshot keypad;
    std::string error;
    std::vector<uint8_t> first;
    // A line error can change a content byte unseen: two read-outs must agree.
    if (!read_keypad(&keypad, &error, &first) ||
        (!options.once && !confirm_read(first, &keypad, &error)))
        return fail(outcome, Status::kKeypad, error + "; nothing was written");
    if (!save_map(args[0], form_for_name(args[0]), keypad, &error))
        return fail(outcome, Status::kFile, error);
    outcome->msg = "read the keypad into " + shown(args[0]);
}

void verify_command(const Arguments& args, const Options&, Outcome* outcome) {
    KeyMapSnapshot map, keypad;
    std::string error;
    std::vector<uint8_t> first;
    if (!load(args[0], &map, outcome)) return;
    if (!read_keypad(&keypad, &error, &first)) return fail(outcome, Status::kKeypad, error);
    outcome->differences = compare_keymaps(keypad, kKeypadWord, map, args[0]);
    // A difference counts once a read-out that agrees byte for byte shows it again.
    bool line_error = false;
    if (!outcome->differences.empty()) {
        if (!confirm_read(first, &keypad, &error)) return fail(outcome, Status::kKeypad, error);
        outcome->differences = compare_keymaps(keypad, kKeypadWord, map, args[0]);
        line_error = outcome->differences.empty();
    }
    outcome->verified = outcome->differences.empty();
    if (outcome->verified) {
        outcome->msg = "the keypad holds " + shown(args[0]) +
                       (line_error ? " (a first read-out differed from it, and the read-outs that "
                                     "agreed did not: a line error)"
                                   : "");
    } else {
        outcome->status = Status::kDiffer;
        outcome->msg = "the keypad differs from " + shown(args[0]);
    }
}

void diff_command(const Arguments& args, const Options&, Outcome* outcome) {
    KeyMapSnapshot a, b;
    if (!get_map(args[0], &a, outcome) || !get_map(args[1], &b, outcome)) return;
    outcome->differences = compare_keymaps(a, args[0], b, args[1]);
    bool equal = outcome->differences.empty();
    if (!equal) outcome->status = Status::kDiffer;
    outcome->msg = shown(args[0]) + (equal ? " and " + shown(args[1]) + " are equal"
                                           : " differs from " + shown(args[1]));
    outcome->msg_for_json_only = true;
}

}  // namespace cli
