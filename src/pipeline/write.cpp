// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/write.h"

#include "pipeline/backups.h"
#include "pipeline/compare.h"
#include "pipeline/keypad_link.h"
#include "platform/os/printable_name.h"
#include "platform/os/stop.h"

namespace pipeline {
namespace {

std::string kept_in_backup(const Outcome& outcome) {
    return outcome.backup.empty()
               ? ""
               : "; what it held is in " + platform::printable_name(outcome.backup);
}

}  // namespace

bool check_fits(const KeyMapSnapshot& map, Outcome* outcome) {
    std::string reason;
    if (keypad_can_hold(map, &reason)) return true;
    fail(outcome, Status::kFile, reason + "; nothing was sent");
    return false;
}

bool read(LINK_PORT& port, KeyMapSnapshot* map, Outcome* outcome, const std::string& consequence,
          const Tracking& tracking) {
    std::string error;
    if (read_keypad(port, map, &error, tracking)) return true;
    fail(outcome, Status::kKeypad, error + consequence);
    return false;
}

bool back_up(const LINK_PORT& port, const KeyMapSnapshot& keypad, const WriteChecks& checks,
             Outcome* outcome) {
    std::string error;
    if (save_backup(keypad, backup_label(port.backend->device(), checks.backup_name),
                    &outcome->backup, &error))
        return true;
    outcome->backup.clear();
    fail(outcome, Status::kFile,
         "cannot back the keypad up: " + error +
             "; the keypad was not programmed (--no-backup programs it without a backup)");
    return false;
}

void program_and_verify(LINK_PORT& port, const KeyMapSnapshot& map, const std::string& path,
                        const WriteChecks& checks, const Progress& progress, Outcome* outcome,
                        const std::string& why) {
    std::string kept = kept_in_backup(*outcome);
    std::string error;
    if (int sig = platform::stop_signal())
        return fail(outcome, Status::kKeypad,
                    "stopped by " + platform::signal_name(sig) +
                        " before programming; nothing was sent" + kept);
    outcome->changed = true;  // a run that fails half-way leaves the keypad half-programmed
    outcome->write = "full";
    bool closing_refused = false;
    if (!program_keypad(port, map, progress, &error, &closing_refused) &&
        (!closing_refused || checks.no_verify))
        return fail(outcome, Status::kKeypad, why + error + kept);
    // The keypad took the map but refused its end: the read-back tells whether the map is there.
    std::string refusal = closing_refused ? ", but " + error : "";
    if (checks.no_verify) {
        outcome->msg = why + "wrote " + platform::printable_name(path) +
                       " to the keypad (not verified: --no-verify)" + kept;
        return;
    }
    KeyMapSnapshot keypad;
    if (!read(port, &keypad, outcome, "", {&progress, Phase::kVerify, readout_length(map)})) {
        outcome->msg = why + "wrote " + platform::printable_name(path) + refusal +
                       (refusal.empty() ? ", but" : ", and") +
                       " the read-back failed: " + outcome->msg + kept;
        return;
    }
    std::string read_back = compare_keymaps(keypad, kKeypadSide, map, path);
    if (!read_back.empty()) {
        outcome->differences = read_back;
        outcome->differences_in_json_only = false;
        return fail(outcome, Status::kDiffer,
                    why + "verify failed: the keypad holds a key map other than " +
                        platform::printable_name(path) + refusal + kept);
    }
    outcome->verified = true;
    outcome->msg = why + "wrote " + platform::printable_name(path) +
                   " to the keypad and verified it" + refusal + kept;
}

// Programs only the bytes in which the keypad's memory differs from what the map needs, judged
// from what a full write of `held` (its read-out) left, and reads it back. The keypad may hold
// its map otherwise (programmed by other means, or left half-way by a run that was cut): when
// the read-back differs, the whole map is written after all. When no byte differs although the
// read-out does, the keypad is such a one already.
void program_differences_and_verify(LINK_PORT& port, const KeyMapSnapshot& held,
                                    const KeyMapSnapshot& map, const std::string& path,
                                    const WriteChecks& checks, const Progress& progress,
                                    Outcome* outcome) {
    std::string kept = kept_in_backup(*outcome);
    std::string error;
    long planned = 0, whole = 0;
    outcome->changed = true;
    outcome->write = "partial";
    if (!program_differences(port, held, map, progress, &planned, &whole, &error))
        return fail(outcome, Status::kKeypad, error + kept);
    std::string sent = std::to_string(planned) + " of " + std::to_string(whole) + " bytes";
    KeyMapSnapshot keypad;
    if (planned > 0) {
        if (!read(port, &keypad, outcome, "", {&progress, Phase::kVerify, readout_length(map)})) {
            outcome->msg = "wrote what differed from " + platform::printable_name(path) +
                           " to the keypad (" + sent +
                           "), but the read-back failed: " + outcome->msg + kept;
            return;
        }
        if (compare_keymaps(keypad, kKeypadSide, map, path).empty()) {
            outcome->verified = true;
            outcome->msg = "wrote what differed from " + platform::printable_name(path) +
                           " to the keypad (" + sent + ") and verified it" + kept;
            return;
        }
    }
    // Only where no byte differed is it known that the keypad held its map otherwise; after a
    // partial write it may as well have lost a byte it acknowledged.
    std::string why =
        planned > 0
            ? "the keypad did not read back as " + platform::printable_name(path) + " after the " +
                  sent +
                  " that differed (it did not keep them all, or held its map otherwise than a "
                  "full write leaves it)"
            : "the keypad's memory seemed to hold " + platform::printable_name(path) +
                  " already, but its read-out differs (it held its map otherwise than a full "
                  "write leaves it)";
    program_and_verify(port, map, path, checks, progress, outcome,
                       why + "; a full write followed: ");
}

void write_map(LINK_PORT& port, const KeyMapSnapshot& map, const std::string& path,
               const WriteChecks& checks, const Progress& progress, Outcome* outcome) {
    // Skipping the backup only helps where it could not be written: a read-out that failed
    // would fail the same way after programming. The keypad most often holds a map like the one
    // that replaces it, so its read-out is taken to be as long until it ends.
    KeyMapSnapshot keypad;
    if (!checks.no_backup && (!read(port, &keypad, outcome, "; the keypad was not programmed",
                                    {&progress, Phase::kBackup, readout_length(map)}) ||
                              !back_up(port, keypad, checks, outcome)))
        return;
    program_and_verify(port, map, path, checks, progress, outcome);
}

}  // namespace pipeline
