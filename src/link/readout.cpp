#include "link/readout.h"

#include <cstdio>

#include "core/model/keymap.h"
#include "link/channel.h"
#include "platform/keypad_protocol.h"
#include "platform/ports.h"
#include "platform/stop.h"

namespace {

// Where the image stands: what the next image byte may be.
enum EXPECTED {
    X_RECORD,      // a marker opening a record (or the end), after the start or a whole record
    X_SYSCTRL,     // after MARK_CONFIG
    X_MCRCTRL,     //
    X_KEY_NUMBER,  // after MARK_KEY
    X_DATA_MARK,   // MARK_DATA, after the key number
    X_KIND,        // after MARK_DATA
    X_CONTENT,     // content bytes, or the marker that ends them
};

struct READOUT_CHECK {
    EXPECTED expected;
    int key;  // the key number of the record under way
    int content_length;
    bool config_seen;
    bool key_seen[KEY_NUMBERS];
    long transfer_bytes;  // read so far
    READOUT_FAULT* fault;
};

int damaged(READOUT_CHECK* check, const char* format, int a, int b = 0, int c = 0) {
    if (check->fault) {
        check->fault->at = check->transfer_bytes;
        snprintf(check->fault->reason, sizeof check->fault->reason, format, a, b, c);
    }
    return READOUT_DAMAGED;
}

// A marker that opens a record, where one may stand.
int check_record_marker(READOUT_CHECK* check, uint8_t byte) {
    switch (byte) {
        case MARK_KEY:
            check->expected = X_KEY_NUMBER;
            return READOUT_OK;
        case MARK_CONFIG:
            if (check->config_seen) return damaged(check, "a second configuration record", 0);
            check->config_seen = true;
            check->expected = X_SYSCTRL;
            return READOUT_OK;
        case MARK_END:
            return READOUT_OK;
        case MARK_DATA:
            return damaged(check, "0xFB without a key record before it", 0);
        default:
            return damaged(check, "0x%02X outside any record", byte);
    }
}

// Whether an image byte may stand where it does: every record whole, each key number below 128
// and at most once, the configuration record at most once. Key records may come in any order and
// need not be all there, and the configuration record may be missing.
int check_image_byte(READOUT_CHECK* check, uint8_t byte) {
    bool marker = byte >= MARK_KEY;
    switch (check->expected) {
        case X_RECORD:
            return check_record_marker(check, byte);
        case X_SYSCTRL:
        case X_MCRCTRL:
            if (marker) return damaged(check, "0x%02X where an option byte belongs", byte);
            check->expected = check->expected == X_SYSCTRL ? X_MCRCTRL : X_RECORD;
            return READOUT_OK;
        case X_KEY_NUMBER:
            if (marker) return damaged(check, "0x%02X where the key number belongs", byte);
            if (byte >= KEY_NUMBERS) return damaged(check, "key number %d, above 127", byte);
            if (check->key_seen[byte]) return damaged(check, "key number %d a second time", byte);
            check->key_seen[byte] = true;
            check->key = byte;
            check->expected = X_DATA_MARK;
            return READOUT_OK;
        case X_DATA_MARK:
            if (byte != MARK_DATA)
                return damaged(check, "0x%02X where key number %d's 0xFB belongs", byte,
                               check->key);
            check->expected = X_KIND;
            return READOUT_OK;
        case X_KIND:
            if (marker)
                return damaged(check, "0x%02X where key number %d's kind belongs", byte,
                               check->key);
            // The keypad keeps a key's kind in two bits.
            if (byte > ASCII_CODE)
                return damaged(check, "kind %d for key number %d", byte, check->key);
            check->expected = X_CONTENT;
            check->content_length = 0;
            return READOUT_OK;
        case X_CONTENT:
            if (marker) {
                check->expected = X_RECORD;
                return check_record_marker(check, byte);
            }
            if (++check->content_length > MAX_CONTENT)
                return damaged(check, "key number %d's content runs past %d bytes", check->key,
                               MAX_CONTENT);
            return READOUT_OK;
    }
    return READOUT_OK;
}

// One transfer byte, or -1 when the keypad stayed silent for the whole answer wait or the program
// was asked to end.
int next_transfer_byte(READOUT_CHECK* check) {
    if (platform::stop_signal() || !wait_keyboard_byte()) return -1;
    ++check->transfer_bytes;
    return inportb(platform::kPortData);
}

// One image byte into *byte: markers travel as themselves, every other byte as two halves plus 2,
// high half first. READOUT_FAILED when the keypad fell silent.
int next_image_byte(READOUT_CHECK* check, uint8_t* byte) {
    int first = next_transfer_byte(check);
    if (first < 0) return READOUT_FAILED;
    if (!is_transfer_byte(static_cast<uint8_t>(first)))
        return damaged(check, "0x%02X is not a transfer byte", first);
    if (is_transfer_marker(static_cast<uint8_t>(first))) {
        *byte = static_cast<uint8_t>(first);
        return READOUT_OK;
    }
    int second = next_transfer_byte(check);
    if (second < 0) return READOUT_FAILED;
    if (!is_transfer_byte(static_cast<uint8_t>(second)))
        return damaged(check, "0x%02X is not a transfer byte", second);
    if (is_transfer_marker(static_cast<uint8_t>(second)))
        return damaged(check, "0x%02X between the two halves of a byte", second);
    int joined = (first - TRANSFER_HALF_BIAS) * 16 + (second - TRANSFER_HALF_BIAS);
    if (joined >= MARK_KEY)
        return damaged(check, "halves 0x%02X 0x%02X give 0x%02X, a marker", first, second, joined);
    *byte = static_cast<uint8_t>(joined);
    return READOUT_OK;
}

// One read-out, request and stream.
int receive_image(uint8_t* buff, void (*progress)(int offset), READOUT_FAULT* fault) {
    buff[0] = MARK_END;
    if (send_cmd(CMD_READ_DATA) != KBD_ACK || send_cmd(READ_DATA_ALL) != KBD_ACK)
        return READOUT_FAILED;

    // The stream is read straight from the controller, so the system's keyboard handler must
    // not take its bytes.
    mask_irq1();
    READOUT_CHECK check = {};
    check.fault = fault;
    int status = READOUT_OK;
    int i = 0;
    for (;;) {
        if (i == DISK_BUFF_SIZE) {
            status = damaged(&check, "no end marker within %d image bytes", DISK_BUFF_SIZE);
            break;
        }
        uint8_t byte = 0;
        status = next_image_byte(&check, &byte);
        if (status == READOUT_OK) status = check_image_byte(&check, byte);
        if (status != READOUT_OK) break;
        if (progress && i > IMAGE_FIXED_LEN) progress(i);
        buff[i] = byte;
        if (byte == MARK_END) break;
        ++i;
    }
    if (status == READOUT_DAMAGED) i = 0;  // no part of it stands for the keypad
    buff[i] = MARK_END;
    if (platform::take_lost_bytes()) {
        // What is left of the stream goes before the read-out is asked for again.
        int byte = 0;
        while (status == READOUT_DAMAGED && byte != MARK_END && byte >= 0)
            byte = next_transfer_byte(&check);
        status = READOUT_BYTES_LOST;
    }
    unmask_irq1();
    return status;
}

}  // namespace

int load_pos_data(uint8_t* buff, void (*progress)(int offset), READOUT_FAULT* fault) {
    platform::take_lost_bytes();  // what went before is no part of this read-out
    int status = receive_image(buff, progress, fault);
    if (status == READOUT_BYTES_LOST) status = receive_image(buff, progress, fault);
    if (status == READOUT_BYTES_LOST) buff[0] = MARK_END;
    return status;
}
