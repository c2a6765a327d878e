/*
 * Carries out the two exchanges with the keypad as the user sees them: writing the global key map
 * out and reading one in. Each asks first, then starts the transfer with a callback that shows its
 * progress, and at the end beeps, tells the outcome and puts the idle text back. Writing also
 * checks the keypad's memory before it asks.
 */
#include "core/keypad_commands.h"

#include <cstdio>

#include "core/keymap.h"
#include "core/panel.h"
#include "files/image.h"
#include "link/program.h"
#include "link/readout.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/windows.h"

namespace {

// The status and counter lines put the user's cursor back themselves.
void show_write_progress(unsigned tmpcounter) {
    char text[40];
    snprintf(text, sizeof text, "Write key code : %u...", tmpcounter);
    set_status_bar(text, main_win_handler);
}

void show_read_progress(int offset) {
    // The global counter itself is updated, so the number on the screen and the one
    // write_keyboard_data later tests follow the read-out.
    left_memory_value = memory_left_for(offset);
    show_main_counter(left_memory_value, main_win_handler);
    char text[32];
    // The fixed part of the image is not counted: an offset of IMAGE_FIXED_LEN + 5 shows 5.
    snprintf(text, sizeof text, "Read key code : %d...", offset - IMAGE_FIXED_LEN);
    set_status_bar(text, main_win_handler);
}

// Tells the outcome, waits for a key, and leaves the idle text and the cursor where it stood.
void end_write(const char* outcome, const SAVED_CURSOR& entry) {
    set_status_bar1(outcome, main_win_handler);
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    put_cursor_back(entry);
}

}  // namespace

void write_keyboard_data() {
    // Saved before any message is shown, so that end_write can return the cursor to where the user
    // left it.
    SAVED_CURSOR entry = save_cursor(main_win_handler);
    // Both memory checks come before the question, so a map that fails either is never sent.
    if (left_memory_value < 0) {
        char text[80];
        snprintf(text, sizeof text, "Error,Keyboard memory left :%d | Press any key to continue",
                 left_memory_value);
        end_write(text, entry);
        return;
    }
    if (!keymap_fits_keypad()) {
        end_write("Error,Key map exceeds keyboard memory | Press any key to continue", entry);
        return;
    }
    if (!ask_yes_no("Write to keyboard? Y/N", main_win_handler)) {
        set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
        return;
    }
    set_status_bar("Program ...", main_win_handler);
    int echo = send_keymap(show_write_progress);
    // Sounds after a failed transfer too; only the message tells the two apart, and any echo but
    // KBD_ACK counts as an error.
    beep_ok();
    end_write(echo == KBD_ACK ? "Program OK!  | Press any key to continue"
                              : "Program error!  | Press any key to continue",
              entry);
}

int read_keyboard_data() {
    // The result 1 means that the user declined and the key map is unchanged. 0 means that a read
    // was run, whether or not it succeeded.
    if (!ask_yes_no("Read data from keyboard? Y/N", main_win_handler)) {
        set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
        return 1;
    }
    set_status_bar("Load data from keyboard...", main_win_handler);
    uint8_t buff[READOUT_BUFF_SIZE];
    int status = load_pos_data(buff, show_read_progress);
    // A partial image after a fault still changes the keys it names.
    init_kb_map_table();
    parse_disk_buff(buff, sizeof buff, READOUT_SCAN_LIMIT, true);
    set_active_window(main_win_handler);
    // Drawn after the parse, so that the grid shows the new contents even when the read-out ended
    // in an error.
    draw_kb_map_table();
    beep_ok();
    set_status_bar1(status == 0 ? "Load data OK!  | Press any key to continue "
                                : "Load data error!  | Press any key to continue",
                    status_bar_handler);
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    return 0;
}
