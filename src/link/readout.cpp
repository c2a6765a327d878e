#include "link/readout.h"

#include <cstdio>

#include "core/keymap.h"
#include "core/panel.h"
#include "link/channel.h"
#include "platform/console.h"
#include "platform/keypad_protocol.h"
#include "platform/ports.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/windows.h"

namespace {

// One transfer byte, or -1 when the keypad stayed silent for the whole answer wait.
int next_transfer_byte() {
    if (!wait_keyboard_byte()) return -1;
    return inportb(platform::kPortData);
}

// One image byte: markers travel as themselves, every other byte as two halves plus 2, high half
// first. A marker in place of the second half stands alone and the first half is dropped.
int next_image_byte() {
    int first = next_transfer_byte();
    if (first < 0 || first >= MARK_KEY) return first;
    int second = next_transfer_byte();
    if (second < 0 || second >= MARK_KEY) return second;
    return static_cast<uint8_t>((first - 2) * 16 + (second - 2));
}

void show_progress(int i, int xcur, int ycur) {
    left_memory_value = memory_left_for(i);
    show_main_counter(left_memory_value, main_win_handler);
    char text[32];
    snprintf(text, sizeof text, "Read key code : %d...", i - IMAGE_FIXED_LEN);
    set_status_bar(text, main_win_handler);
    con::goto_xy(xcur, ycur);
}

}  // namespace

int load_pos_data(uint8_t* buff) {
    int xcur = con::where_x();
    int ycur = con::where_y();
    int status = 0;
    buff[0] = MARK_END;
    if (send_cmd(CMD_READ_DATA) != KBD_ACK || send_cmd(READ_DATA_ALL) != KBD_ACK) return 1;

    // The stream is read straight from the controller, so the system's keyboard handler must
    // not take its bytes.
    mask_irq1();
    int i = 0;
    while (i < DISK_BUFF_SIZE) {
        int byte = next_image_byte();
        if (byte < 0) {
            status = 1;
            break;
        }
        if (i > IMAGE_FIXED_LEN) show_progress(i, xcur, ycur);
        buff[i] = static_cast<uint8_t>(byte);
        if (byte == MARK_END) break;
        ++i;
    }
    buff[i] = MARK_END;
    unmask_irq1();
    return status;
}

int read_keyboard_data() {
    for (;;) {
        uint8_t c = set_status_bar2("Read data from keyboard? Y/N", main_win_handler);
        if (c == 'Y' || c == 'y') break;
        if (c == 'N' || c == 'n') {
            set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
            return 1;
        }
    }
    set_status_bar("Load data from keyboard...", main_win_handler);
    uint8_t buff[READOUT_BUFF_SIZE];
    int status = load_pos_data(buff);
    // A partial image after a fault still changes the keys it names.
    init_kb_map_table();
    parse_disk_buff(buff, sizeof buff, READOUT_SCAN_LIMIT, true);
    set_active_window(main_win_handler);
    draw_kb_map_table();
    beep_ok();
    set_status_bar1(status == 0 ? "Load data OK!  | Press any key to continue "
                                : "Load data error!  | Press any key to continue",
                    status_bar_handler);
    set_status_bar(IDLE_STATUS_TEXT, main_win_handler);
    return 0;
}
