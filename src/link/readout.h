// The keypad's key map read out: the request and the image stream that answers it.
#pragma once

#include <cstdint>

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

struct READOUT_FAULT {
    long at;          // the transfer byte, counted from 1, at which the stream went wrong
    char reason[72];  // what was wrong with it
};

// Sends the request and receives the keypad's image into buff (READOUT_BUFF_SIZE bytes), checking
// the stream as it comes. buff always ends up holding an image closed by MARK_END: what came
// before the keypad fell silent, nothing after a damaged stream. `progress`, if given, gets the
// offset of each image byte received past IMAGE_FIXED_LEN (the end marker's included) before it
// is stored, for the progress and the free memory; `fault`, if given, is filled in for
// READOUT_DAMAGED. A read-out that lost bytes is made once more.
int load_pos_data(uint8_t* buff, void (*progress)(int offset) = nullptr,
                  READOUT_FAULT* fault = nullptr);
