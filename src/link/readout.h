// The keypad's key map read out: the request and the image stream that answers it.
#pragma once

#include <cstdint>

#include "files/image.h"

// Room for DISK_BUFF_SIZE image bytes and the end marker behind the last of them.
constexpr int READOUT_BUFF_SIZE = DISK_BUFF_SIZE + 1;

// Sends the request and receives the keypad's image into buff (READOUT_BUFF_SIZE bytes). buff
// always ends up holding an image closed by MARK_END. `progress`, if given, gets the offset of
// each image byte received past IMAGE_FIXED_LEN (the end marker's included) before it is stored,
// for the progress and the free memory. 0 when reception ended without a fault, 1 when a request
// byte was not acknowledged or the keypad fell silent mid-stream.
int load_pos_data(uint8_t* buff, void (*progress)(int offset) = nullptr);
