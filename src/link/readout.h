// SPDX-License-Identifier: GPL-3.0-or-later
// The keypad's key map read out: the request and the image stream that answers it.
#pragma once

#include <cstdint>
#include <string>

#include "files/image.h"

// Room for DISK_BUFF_SIZE image bytes and the end marker behind the last of them.
constexpr int READOUT_BUFF_SIZE = DISK_BUFF_SIZE + 1;

// How a read-out ended.
constexpr int READOUT_OK = 0;
// A request byte was not acknowledged, or the keypad fell silent mid-stream.
constexpr int READOUT_FAILED = 1;
// The stream broke the image's form (READOUT_FAULT says where and how): what came is no key map.
constexpr int READOUT_DAMAGED = 2;
// Bytes were lost on the way, in the read-out and again in the one more it was given.
constexpr int READOUT_BYTES_LOST = 3;
// The keypad powered up again (KBD_RESTART) during the read-out or in place of an answer.
constexpr int READOUT_RESTARTED = 4;
// Read-outs that were to agree byte for byte did not, three in a row (READOUT_FAULT says where).
constexpr int READOUT_DISAGREE = 5;

// How long the line must stay quiet after the end marker before a read-out counts as ended: a
// marker with more stream behind it (a line error, a key code 0xFD) is no end.
constexpr int READOUT_QUIET_MS = 20;

struct READOUT_FAULT {
    long at;          // the transfer byte, counted from 1, at which the stream went wrong
    long trailing;    // bytes that came after an end marker at `at`; 0 for other damage
    int key;          // for READOUT_DISAGREE: the first key number they differ in, -1 the options
    char reason[72];  // what was wrong with it
};

// Sends the request and receives the keypad's image into buff (READOUT_BUFF_SIZE bytes), checking
// the stream as it comes. buff always ends up holding an image closed by MARK_END: what came
// before the keypad fell silent, nothing after a damaged stream. `progress`, if given, gets the
// offset of each image byte received past IMAGE_FIXED_LEN (the end marker's included) before it
// is stored, for the progress and the free memory; `fault`, if given, is filled in for
// READOUT_DAMAGED. A read-out that lost bytes is made once more. The read-out ends only once the
// line has stayed quiet for READOUT_QUIET_MS after the end marker; a stream that was damaged,
// restarted or stopped is taken to its end all the same, so that the keypad is left quiet.
int load_pos_data(uint8_t* buff, void (*progress)(int offset) = nullptr,
                  READOUT_FAULT* fault = nullptr);

// The protocol has no checksum: a line error that turns key codes into valid halves changes a
// content byte and passes every check. For a read-out `first` that is to be trusted, more are
// taken until two agree byte for byte, three in all at most: buff gets the one that agrees with
// another (READOUT_OK), or the empty image with READOUT_DISAGREE (`fault` names the first key
// in which the first two differ), or the failure of a read-out.
int confirm_pos_data(const uint8_t* first, uint8_t* buff, READOUT_FAULT* fault);
// The offset of the first byte in which two read-out images differ, -1 when they agree.
int first_image_difference(const uint8_t* a, const uint8_t* b);

// "the read-out is damaged at byte 12 (0x07 is not a transfer byte)", "the read-out is damaged:
// 3 bytes came after the end marker at byte 900", "three read-outs differ, first at key B0".
std::string describe_readout_fault(int status, const READOUT_FAULT& fault);
