// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/keypad_commands.h"

#include <unistd.h>

#include <cstdint>
#include <vector>

#include "cli/map_files.h"
#include "cli/progress_bar.h"
#include "files/keymap_text.h"
#include "pipeline/compare.h"
#include "pipeline/keypad_link.h"
#include "pipeline/write.h"
#include "platform/os/printable_name.h"

namespace cli {
namespace {

using pipeline::as_read_back;
using pipeline::back_up;
using pipeline::check_fits;
using pipeline::compare_keymaps;
using pipeline::confirm_read;
using pipeline::read;
using pipeline::read_keypad;

// Carries out the commands that move or compare key maps between files and the keypad. Those that
// need a file before the keypad (apply, write, verify) load it first, so an unreadable file ends
// them before any transfer. The helpers put their failure into the outcome and return false, so a
// caller just returns. The transfers themselves are left to the pipeline functions, while the code
// here decides their order and words the result.
bool load(const std::string& path, KeyMapSnapshot* map, Outcome* outcome) {
    std::string error;
    if (load_map(path, map, &error)) return true;
    fail(outcome, Status::kFile, error);
    return false;
}

// The word for the keypad is matched exactly and wins over a file of the same name; such a file
// can be named with its directory.
bool get_map(LINK_PORT& keypad, const std::string& name, KeyMapSnapshot* map, Outcome* outcome) {
    return name == kKeypadWord ? read(keypad, map, outcome, "") : load(name, map, outcome);
}

// "3 keys and the options" from a difference report (two lines a key, one an option).
std::string count_differences(const std::string& report) {
    int key_lines = 0;
    bool options = false;
    // Each line of the report, the last included, must end in a line break, because the next start
    // is taken as one past it.
    for (size_t start = 0; start < report.size(); start = report.find('\n', start) + 1) {
        if (report.compare(start, 8, "options ") == 0)
            options = true;
        else
            ++key_lines;
    }
    // Seven lines, six for keys and one for the options, give "3 keys and the options".
    int keys = key_lines / 2;
    std::string text = keys == 0 ? "" : std::to_string(keys) + (keys == 1 ? " key" : " keys");
    if (options) text += keys == 0 ? "the options" : " and the options";
    return text;
}

}  // namespace

void apply_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                   Outcome* outcome) {
    const std::string& path = args[0];
    KeyMapSnapshot map, held;
    // The order matters: a map that cannot be loaded or does not fit is refused before the time is
    // spent on reading the keypad.
    if (!load(path, &map, outcome) || !check_fits(map, outcome) ||
        !read(keypad, &held, outcome, "; the keypad was not programmed"))
        return;
    std::string differences = compare_keymaps(held, kKeypadWord, map, path);
    // The JSON always tells what differs; standard output only with --diff.
    outcome->differences = differences;
    outcome->differences_in_json_only = !options.show_diff;
    if (options.show_diff) {
        outcome->has_diff = true;
        outcome->before = format_keymap_text(held);
        outcome->after = format_keymap_text(as_read_back(map));
    }
    // Comes before the --check test and the backup, so an equal keypad is reported as verified,
    // with no backup made and nothing sent. The comparison with the fresh read-out is what
    // verified rests on.
    if (differences.empty()) {
        outcome->verified = true;
        outcome->msg =
            "the keypad already holds " + platform::printable_name(path) + "; nothing was written";
        return;
    }
    if (options.check) {
        // With --check, changed means that the keypad would change; nothing has been sent.
        outcome->changed = true;
        outcome->msg = "the keypad differs from " + platform::printable_name(path) + " in " +
                       count_differences(differences) + "; --check: nothing was written";
        return;
    }
    // The old contents must be saved before the first byte is programmed, so a failed backup ends
    // the command here.
    if (!options.no_backup && !back_up(keypad, held, options, outcome)) return;
    // What is written in part is known good only once it has been read back.
    ProgressBar bar(isatty(STDERR_FILENO) && !options.quiet);
    if (options.no_verify)
        return pipeline::program_and_verify(keypad, map, path, options, bar.progress(), outcome);
    pipeline::program_differences_and_verify(keypad, held, map, path, options, bar.progress(),
                                             outcome);
}

void write_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                   Outcome* outcome) {
    const std::string& path = args[0];
    KeyMapSnapshot map;
    // Only the file is dealt with here; everything that touches the keypad happens in write_map.
    if (!load(path, &map, outcome) || !check_fits(map, outcome)) return;
    ProgressBar bar(isatty(STDERR_FILENO) && !options.quiet);
    pipeline::write_map(keypad, map, path, options, bar.progress(), outcome);
}

void read_command(const Arguments& args, const Options& options, LINK_PORT& keypad,
                  Outcome* outcome) {
    KeyMapSnapshot held;
    std::string error;
    std::vector<uint8_t> first;
    // A line error can change a content byte unseen: two read-outs must agree.
    if (!read_keypad(keypad, &held, &error, {}, &first) ||
        (!options.once && !confirm_read(keypad, first, &held, &error)))
        return fail(outcome, Status::kKeypad, error + "; nothing was written");
    // The file is saved only after the read-out and, without --once, its confirmation have
    // succeeded. A failed read therefore leaves an existing file of that name as it was, as the
    // message above promises.
    if (!save_map(args[0], form_for_name(args[0]), held, &error))
        return fail(outcome, Status::kFile, error);
    outcome->msg = "read the keypad into " + platform::printable_name(args[0]);
}

void verify_command(const Arguments& args, const Options&, LINK_PORT& keypad, Outcome* outcome) {
    KeyMapSnapshot map, held;
    std::string error;
    std::vector<uint8_t> first;
    if (!load(args[0], &map, outcome)) return;
    if (!read_keypad(keypad, &held, &error, {}, &first))
        return fail(outcome, Status::kKeypad, error);
    outcome->differences = compare_keymaps(held, kKeypadWord, map, args[0]);
    // A difference counts once a read-out that agrees byte for byte shows it again.
    bool line_error = false;
    // A first read-out that matches is accepted without a second; only a difference costs another
    // transfer.
    if (!outcome->differences.empty()) {
        if (!confirm_read(keypad, first, &held, &error))
            return fail(outcome, Status::kKeypad, error);
        // confirm_read is given held to fill again, so the comparison has to be repeated on what
        // it now contains.
        outcome->differences = compare_keymaps(held, kKeypadWord, map, args[0]);
        // True only if the first read-out differed and the confirmed one does not, in which case
        // the map counts as verified and the message mentions the line error.
        line_error = outcome->differences.empty();
    }
    outcome->verified = outcome->differences.empty();
    if (outcome->verified) {
        outcome->msg = "the keypad holds " + platform::printable_name(args[0]) +
                       (line_error ? " (a first read-out differed from it, and the read-outs that "
                                     "agreed did not: a line error)"
                                   : "");
    } else {
        // The command itself worked, so this sets a status of its own and does not go through
        // fail.
        outcome->status = Status::kDiffer;
        outcome->msg = "the keypad differs from " + platform::printable_name(args[0]);
    }
}

void diff_command(const Arguments& args, const Options&, LINK_PORT& keypad, Outcome* outcome) {
    KeyMapSnapshot a, b;
    // The sides are fetched from left to right, and the second is not fetched if the first fails.
    // Naming the keypad on both sides reads it twice.
    if (!get_map(keypad, args[0], &a, outcome) || !get_map(keypad, args[1], &b, outcome)) return;
    outcome->differences = compare_keymaps(a, args[0], b, args[1]);
    bool equal = outcome->differences.empty();
    if (!equal) outcome->status = Status::kDiffer;
    outcome->msg = platform::printable_name(args[0]) +
                   (equal ? " and " + platform::printable_name(args[1]) + " are equal"
                          : " differs from " + platform::printable_name(args[1]));
    outcome->msg_for_json_only = true;
}

}  // namespace cli
