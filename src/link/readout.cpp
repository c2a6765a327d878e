#include "link/readout.h"

#include "link/channel.h"
#include "platform/keypad_protocol.h"
#include "platform/ports.h"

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

}  // namespace

int load_pos_data(uint8_t* buff, void (*progress)(int offset)) {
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
        if (progress && i > IMAGE_FIXED_LEN) progress(i);
        buff[i] = static_cast<uint8_t>(byte);
        if (byte == MARK_END) break;
        ++i;
    }
    buff[i] = MARK_END;
    unmask_irq1();
    return status;
}
