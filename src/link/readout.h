// Alt+R: the keypad's key map read out into the program.
#pragma once

#include <cstdint>

#include "files/image.h"

// Room for DISK_BUFF_SIZE image bytes and the end marker behind the last of them.
constexpr int READOUT_BUFF_SIZE = DISK_BUFF_SIZE + 1;

// Sends the request and receives the keypad's image into buff (READOUT_BUFF_SIZE bytes), showing
// the progress and the free memory as it comes. buff always ends up holding an image closed by
// MARK_END. 0 when reception ended without a fault, 1 when a request byte was not acknowledged or
// the keypad fell silent mid-stream.
int load_pos_data(uint8_t* buff);

// The command: 1 when the user declined at the question, 0 otherwise.
int read_keyboard_data();
