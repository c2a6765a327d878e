// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/readout.h"

#include <cstdio>
#include <cstring>

#include "core/model/keymap.h"
#include "files/snapshot.h"
#include "link/channel.h"
#include "platform/os/stop.h"
#include "platform/pc/keypad_protocol.h"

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
    bool restarted;       // the keypad powered up again
    READOUT_FAULT* fault;
    LINK_PORT* port;
};

// A keypad sends no more than an image of DISK_BUFF_SIZE bytes, two transfer bytes each.
constexpr long MAX_STREAM_BYTES = 2L * DISK_BUFF_SIZE;

READOUT_END damaged(READOUT_CHECK* check, const char* format, int a, int b = 0, int c = 0) {
    check->fault->at = check->transfer_bytes;
    snprintf(check->fault->reason, sizeof check->fault->reason, format, a, b, c);
    return READOUT_DAMAGED;
}

// A marker that opens a record, where one may stand.
READOUT_END check_record_marker(READOUT_CHECK* check, uint8_t byte) {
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
READOUT_END check_image_byte(READOUT_CHECK* check, uint8_t byte) {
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

// One transfer byte, or -1 when the keypad stayed silent for the whole answer wait, restarted, or
// the program was asked to end.
int next_transfer_byte(READOUT_CHECK* check) {
    if (platform::stop_signal() || !wait_keyboard_byte(*check->port)) return -1;
    ++check->transfer_bytes;
    int byte = read_port(*check->port, platform::kPortData);
    if (check->port->backend->take_restart()) check->restarted = true;
    return check->restarted ? -1 : byte;
}

// Takes what is left of a stream until the line has stayed quiet for READOUT_QUIET_MS; returns
// how many bytes came.
long drain_stream(LINK_PORT& port) {
    long count = 0;
    while (count < MAX_STREAM_BYTES && keyboard_byte_within(port, READOUT_QUIET_MS)) {
        read_port(port, platform::kPortData);
        ++count;
    }
    return count;
}

// The stream went on after its end marker, which was therefore none.
READOUT_END bytes_after_end(READOUT_CHECK* check, long trailing) {
    check->fault->at = check->transfer_bytes;
    check->fault->trailing = trailing;
    check->fault->reason[0] = 0;
    return READOUT_DAMAGED;
}

// One image byte into *byte: markers travel as themselves, every other byte as two halves plus 2,
// high half first. READOUT_SILENT when the keypad fell silent.
READOUT_END next_image_byte(READOUT_CHECK* check, uint8_t* byte) {
    int first = next_transfer_byte(check);
    if (first < 0) return READOUT_SILENT;
    if (!is_transfer_byte(static_cast<uint8_t>(first)))
        return damaged(check, "0x%02X is not a transfer byte", first);
    if (is_transfer_marker(static_cast<uint8_t>(first))) {
        *byte = static_cast<uint8_t>(first);
        return READOUT_OK;
    }
    int second = next_transfer_byte(check);
    if (second < 0) return READOUT_SILENT;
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

// One byte of the request: true once the keypad took it (its answer counted in
// `result->received`); otherwise `result` says how it ended.
bool request_byte(LINK_PORT& port, uint8_t byte, READOUT_RESULT* result) {
    int echo = send_cmd(port, byte);
    if (echo == KBD_ACK) {
        ++result->received;
        return true;
    }
    if (echo == KBD_RESTART) {
        result->end = READOUT_RESTARTED;
    } else if (echo < 0) {
        result->end = READOUT_SILENT;
    } else {
        result->end = READOUT_REFUSED;
        result->answer = echo;
        ++result->received;
    }
    return false;
}

// The request, 0xEC then 0x80; READOUT_OK once the keypad took both. The stream follows the
// answer to 0x80: from then on the keypad's bytes are the read-out's.
READOUT_RESULT request_readout(LINK_PORT& port) {
    READOUT_RESULT result = {};
    if (!request_byte(port, CMD_READ_DATA, &result)) return result;
    receive_as(port, platform::Reception::kReadOut);
    request_byte(port, READ_DATA_ALL, &result);
    return result;
}

// The stream that answers the request, into buff.
READOUT_RESULT receive_stream(LINK_PORT& port, uint8_t* buff, const READOUT_PROGRESS& progress) {
    // The stream is read straight from the controller, so the system's keyboard handler must
    // not take its bytes.
    mask_irq1(port);
    READOUT_RESULT result = {.end = READOUT_OK, .answer = 0, .received = 2, .fault = {}};
    READOUT_CHECK check = {};
    check.fault = &result.fault;
    check.port = &port;
    int i = 0;
    for (;;) {
        if (i == DISK_BUFF_SIZE) {
            result.end = damaged(&check, "no end marker within %d image bytes", DISK_BUFF_SIZE);
            break;
        }
        uint8_t byte = 0;
        result.end = next_image_byte(&check, &byte);
        if (result.end == READOUT_OK) result.end = check_image_byte(&check, byte);
        if (result.end != READOUT_OK) break;
        if (progress.received && i > IMAGE_FIXED_LEN) progress.received(progress.context, i);
        buff[i] = byte;
        if (byte == MARK_END) break;
        ++i;
    }
    // Whatever ended it, the rest of the stream is taken, so that nothing of it is left for
    // what follows; after the end marker nothing more may come.
    long trailing = drain_stream(port);
    result.received += check.transfer_bytes + trailing;
    if (port.backend->take_restart()) check.restarted = true;
    if (result.end == READOUT_OK && trailing > 0) result.end = bytes_after_end(&check, trailing);
    if (check.restarted) result.end = READOUT_RESTARTED;
    if (result.end == READOUT_DAMAGED || result.end == READOUT_RESTARTED) i = 0;  // none stands
    buff[i] = MARK_END;
    if (port.backend->take_lost_bytes()) result.end = READOUT_BYTES_LOST;
    unmask_irq1(port);
    return result;
}

// One read-out, request and stream.
READOUT_RESULT receive_image(LINK_PORT& port, uint8_t* buff, const READOUT_PROGRESS& progress) {
    buff[0] = MARK_END;
    READOUT_RESULT result = request_readout(port);
    if (result.end == READOUT_OK) result = receive_stream(port, buff, progress);
    receive_as(port, platform::Reception::kKeyPresses);
    return result;
}

// What ended a read-out that did not end well: the program's stop, then the link's failure, go
// before what the keypad did.
READOUT_RESULT classified(const LINK_PORT& port, READOUT_RESULT result) {
    if (result.end == READOUT_OK) return result;
    if (platform::stop_signal())
        result.end = READOUT_STOPPED;
    else if (!port.backend->failure().empty())
        result.end = READOUT_LINK_FAILED;
    return result;
}

// "key B0", "the spare cell", "the options".
std::string key_name(int key_number) {
    if (key_number < 0) return "the options";
    int position = position_key(key_number);
    int row = position >> 8, col = position & 0xFF;
    if (row == SPARE_ROW && col == SPARE_COL) return "the spare cell";
    return "key " + cell_name(row * KEYPAD_COLS + col);
}

// The key number whose record holds image offset `offset` (below READOUT_BUFF_SIZE); -1 for the
// configuration record.
int key_number_at(const uint8_t* image, int offset) {
    int key = -1;
    for (int i = 0; i < offset; ++i) {
        if (image[i] == MARK_CONFIG) key = -1;
        if (image[i] == MARK_KEY) key = image[i + 1];
    }
    return key;
}

}  // namespace

READOUT_RESULT load_pos_data(LINK_PORT& port, uint8_t* buff, const READOUT_PROGRESS& progress) {
    // What went before is no part of this read-out.
    port.backend->take_lost_bytes();
    port.backend->take_restart();
    READOUT_RESULT result = receive_image(port, buff, progress);
    if (result.end == READOUT_BYTES_LOST) result = receive_image(port, buff, progress);
    if (result.end == READOUT_BYTES_LOST) buff[0] = MARK_END;
    return classified(port, result);
}

int first_image_difference(const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < READOUT_BUFF_SIZE; ++i) {
        if (a[i] != b[i]) return i;
        if (a[i] == MARK_END) return -1;
    }
    return -1;
}

READOUT_RESULT confirm_pos_data(LINK_PORT& port, const uint8_t* first, uint8_t* buff) {
    uint8_t second[READOUT_BUFF_SIZE];
    READOUT_RESULT result = load_pos_data(port, second, NO_READOUT_PROGRESS);
    if (result.end != READOUT_OK) return result;
    int differs_at = first_image_difference(first, second);
    memcpy(buff, second, sizeof second);
    if (differs_at < 0) return result;
    result = load_pos_data(port, buff, NO_READOUT_PROGRESS);
    if (result.end != READOUT_OK) return result;
    if (first_image_difference(buff, first) < 0 || first_image_difference(buff, second) < 0)
        return result;
    buff[0] = MARK_END;
    result.end = READOUT_DISAGREE;
    result.fault.key = key_number_at(first, differs_at);
    result.fault.at = differs_at;
    snprintf(result.fault.reason, sizeof result.fault.reason, "%s",
             key_name(result.fault.key).c_str());
    return classified(port, result);
}

std::string describe_readout_fault(const READOUT_RESULT& result) {
    const READOUT_FAULT& fault = result.fault;
    char text[192] = "";
    if (result.end == READOUT_DAMAGED && fault.trailing > 0)
        snprintf(text, sizeof text,
                 "the read-out is damaged: %ld bytes came after the end marker at byte %ld",
                 fault.trailing, fault.at);
    else if (result.end == READOUT_DAMAGED)
        snprintf(text, sizeof text, "the read-out is damaged at byte %ld (%s)", fault.at,
                 fault.reason);
    else if (result.end == READOUT_DISAGREE)
        snprintf(text, sizeof text,
                 "three read-outs differ from one another, first in %s: bytes change on the "
                 "line, and no read-out can be trusted",
                 fault.reason);
    return text;
}
