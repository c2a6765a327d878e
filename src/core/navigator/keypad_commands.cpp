// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/navigator/keypad_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/model/keymap.h"
#include "core/panel/panel.h"
#include "files/image.h"
#include "link/program.h"
#include "link/readout.h"
#include "pipeline/compare.h"
#include "pipeline/write.h"
#include "platform/os/stop.h"
#include "platform/pc/keypad_protocol.h"
#include "platform/ports/ports.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/windows.h"

namespace {

pipeline::WriteChecks write_checks;

// Room for a progress text of Alt+W.
constexpr int PROGRESS_TEXT_SIZE = 80;

// The name of the screen's map in the pipeline's messages and difference report.
constexpr const char* SCREEN_MAP_NAME = "the map";

// Each phase of Alt+W with its progress; the status line is written only when its text changes.
// The status and counter lines put the user's cursor back themselves.
void show_write_progress(void* context, const pipeline::ProgressStep& step) {
    char* shown = static_cast<char*>(context);
    char text[PROGRESS_TEXT_SIZE];
    switch (step.phase) {
        case pipeline::Phase::kBackup:
            snprintf(text, sizeof text, "Backup ...  %d%%  %ld s left", step.percent,
                     step.seconds_left);
            break;
        case pipeline::Phase::kWrite:
            snprintf(text, sizeof text, "Write key code : %u...  %d%%  %ld s left", step.key_codes,
                     step.percent, step.seconds_left);
            break;
        case pipeline::Phase::kVerify:
            snprintf(text, sizeof text, "Verify ...  %d%%  %ld s left", step.percent,
                     step.seconds_left);
            break;
    }
    if (strcmp(text, shown) == 0) return;
    snprintf(shown, PROGRESS_TEXT_SIZE, "%s", text);
    set_status_bar(text, main_win_handler);
}

// While the image comes in, the counter line counts down the memory its contents take so far;
// the key map's own count follows once it is parsed.
void show_read_progress(void* /*context*/, int offset) {
    int received = image_content_length(offset);
    show_main_counter(KEYPAD_CONTENT_MEMORY - received, main_win_handler);
    char text[32];
    snprintf(text, sizeof text, "Read key code : %d...", received);
    set_status_bar(text, main_win_handler);
}

// Why Alt+W failed: the first key that reads back otherwise and the backup that holds the
// keypad's old map, or the pipeline's reason (the backup, the link, the keypad's answer).
std::string why_not_written(const pipeline::Outcome& outcome) {
    // The backup by its file name, which `vrn718 backups` lists with its folder: the whole path
    // would not fit on the status line.
    std::string backup = "backup " + outcome.backup.substr(outcome.backup.find_last_of('/') + 1);
    if (outcome.status == pipeline::Status::kDiffer)
        return pipeline::first_difference(outcome.differences) +
               (outcome.backup.empty() ? "" : "; the old map is in " + backup);
    std::string why = outcome.msg;
    if (size_t at = why.find(outcome.backup); !outcome.backup.empty() && at != std::string::npos)
        why.replace(at, outcome.backup.size(), backup);
    return why;
}

// Tells the outcome and its reason, if any, waits for a key, and leaves the idle text and the
// cursor where it stood.
void end_write(const char* outcome, const char* reason, const SAVED_CURSOR& entry) {
    set_status_bar_reason(outcome, reason, main_win_handler);
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    put_cursor_back(entry);
}

}  // namespace

void set_write_checks(const pipeline::WriteChecks& checks) {
    write_checks = checks;
}

void write_keyboard_data() {
    SAVED_CURSOR entry = save_cursor(main_win_handler);
    if (KEYPAD_FIT fit = keypad_fit(gKeymapSet); fit.verdict != FIT_OK) {
        std::string text = "Error," + describe_keypad_fit(fit) + " | Press any key to continue";
        end_write(text.c_str(), "", entry);
        return;
    }
    if (!ask_yes_no("Write to keyboard? Y/N", main_win_handler)) {
        set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
        return;
    }
    set_status_bar("Program ...", main_win_handler);
    char shown[PROGRESS_TEXT_SIZE] = "";
    pipeline::Outcome outcome;
    LINK_PORT keypad = link_port(platform::port_backend());
    pipeline::write_map(keypad, take_snapshot(gKeymapSet), SCREEN_MAP_NAME, write_checks,
                        {show_write_progress, shown}, &outcome);
    // The program ends at the next key wait; this is said once the terminal is back.
    if (platform::stop_signal())
        platform::note_stopped_run("writing to the keypad (Alt+W): " + outcome.msg);
    beep_ok();
    if (!outcome.failed) {
        note_keymap_kept();
        const char* unchecked = outcome.verified ? "" : "not read back (--no-verify)";
        end_write("Program OK!  | Press any key to continue", unchecked, entry);
        return;
    }
    end_write("Program error!  | Press any key to continue", why_not_written(outcome).c_str(),
              entry);
}

int read_keyboard_data() {
    if (!ask_yes_no("Read data from keyboard? Y/N", main_win_handler)) {
        set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
        return 1;
    }
    set_status_bar("Load data from keyboard...", main_win_handler);
    uint8_t buff[READOUT_BUFF_SIZE];
    LINK_PORT keypad = link_port(platform::port_backend());
    READOUT_RESULT result = load_pos_data(keypad, buff, {show_read_progress, nullptr});
    if (result.end == READOUT_STOPPED)
        platform::note_stopped_run("reading the keypad (Alt+R) was stopped by " +
                                   platform::signal_name(platform::stop_signal()) +
                                   "; the keypad is unchanged");
    // A partial image after a fault still changes the keys it names.
    init_kb_map_table();
    parse_disk_buff(buff, sizeof buff, READOUT_SCAN_LIMIT, true, gKeymapSet);
    show_main_counter(content_memory_left(gKeymapSet), main_win_handler);
    bool read = result.end == READOUT_OK;
    if (read) note_keymap_kept();
    set_active_window(main_win_handler);
    draw_kb_map_table();
    beep_ok();
    set_status_bar1(read ? "Load data OK!  | Press any key to continue "
                         : "Load data error!  | Press any key to continue",
                    status_bar_handler);
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    return 0;
}
