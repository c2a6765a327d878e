// SPDX-License-Identifier: GPL-3.0-or-later
// The keypad's key map read out: the request and the image stream that answers it.
#pragma once

#include <cstdint>
#include <string>

#include "files/image.h"
#include "link/channel.h"

// Room for DISK_BUFF_SIZE image bytes and the end marker behind the last of them.
constexpr int READOUT_BUFF_SIZE = DISK_BUFF_SIZE + 1;

// How a read-out ended.
enum READOUT_END : uint8_t {
    READOUT_OK,
    READOUT_REFUSED,      // a request byte was answered with `answer`, not KBD_ACK
    READOUT_SILENT,       // the keypad fell silent after `received` bytes, the request's answers
                          // included: 0 when it never answered
    READOUT_DAMAGED,      // the stream broke the image's form (`fault` says where and how): what
                          // came is no key map
    READOUT_BYTES_LOST,   // bytes were lost on the way, in the read-out and again in the one more
                          // it was given
    READOUT_RESTARTED,    // the keypad powered up again (KBD_RESTART) during the read-out or in
                          // place of an answer
    READOUT_STOPPED,      // the program was asked to end (platform/os/stop.h) before it ended
    READOUT_LINK_FAILED,  // the back end failed (its failure() says how)
    READOUT_DISAGREE,     // read-outs that were to agree byte for byte did not, three in a row
                          // (`fault` says where)
};

// How long the line must stay quiet after the end marker before a read-out counts as ended: a
// marker with more stream behind it (a line error, a key code 0xFD) is no end.
constexpr int READOUT_QUIET_MS = 20;

struct READOUT_FAULT {
    long at;          // the transfer byte, counted from 1, at which the stream went wrong
    long trailing;    // bytes that came after an end marker at `at`; 0 for other damage
    int key;          // for READOUT_DISAGREE: the first key number they differ in, -1 the options
    char reason[72];  // what was wrong with it
};

struct READOUT_RESULT {
    READOUT_END end;
    int answer;           // READOUT_REFUSED: the keypad's answer to the request
    long received;        // the keypad's bytes, the request's answers included; for
                          // READOUT_SILENT those that came before it fell silent
    READOUT_FAULT fault;  // READOUT_DAMAGED, READOUT_DISAGREE
};

// Told the offset of each image byte received past IMAGE_FIXED_LEN (the end marker's included)
// before it is stored.
struct READOUT_PROGRESS {
    void (*received)(void* context, int offset);
    void* context;
};
constexpr READOUT_PROGRESS NO_READOUT_PROGRESS = {nullptr, nullptr};

// Sends the request through `port` and receives the keypad's image into buff (READOUT_BUFF_SIZE
// bytes), checking the stream as it comes. buff always ends up holding an image closed by
// MARK_END: what came before the keypad fell silent, nothing after a damaged stream. `progress`
// is told of each image byte, for the progress and the free memory. A read-out that lost bytes
// is made once more. The read-out ends only once the line has stayed quiet for READOUT_QUIET_MS
// after the end marker; a stream that was damaged, restarted or stopped is taken to its end all
// the same, so that the keypad is left quiet. A stop, then a failed link, go before what else
// ended it.
READOUT_RESULT load_pos_data(LINK_PORT& port, uint8_t* buff, const READOUT_PROGRESS& progress);

// The protocol has no checksum: a line error that turns key codes into valid halves changes a
// content byte and passes every check. For a read-out `first` that is to be trusted, more are
// taken until two agree byte for byte, three in all at most: buff gets the one that agrees with
// another (READOUT_OK), or the empty image with READOUT_DISAGREE (its fault names the first key
// in which the first two differ), or the failure of a read-out.
READOUT_RESULT confirm_pos_data(LINK_PORT& port, const uint8_t* first, uint8_t* buff);
// The offset of the first byte in which two read-out images differ, -1 when they agree.
int first_image_difference(const uint8_t* a, const uint8_t* b);

// "the read-out is damaged at byte 12 (0x07 is not a transfer byte)", "the read-out is damaged:
// 3 bytes came after the end marker at byte 900", "three read-outs differ, first at key B0"; empty
// for the other ends.
std::string describe_readout_fault(const READOUT_RESULT& result);
