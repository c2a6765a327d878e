// Alt+W and Alt+R on the screen: the questions, the progress and the outcome on the status and
// counter lines around the link's own programming sequence and read-out.
#pragma once

// Asks, programs the keypad and reports on the status line.
void write_keyboard_data();

// Asks, reads the keypad's key map out into the program and reports on the status line. 1 when
// the user declined at the question, 0 otherwise.
int read_keyboard_data();
