// The file name input that both file commands share.
#pragma once

// Room for a name of at most NAME_MAX_CHARS characters and its NUL.
constexpr int NAME_BUFF_SIZE = 12;
constexpr int NAME_MAX_CHARS = 10;

// Reads a file name at the cursor of the active window, echoing it, until Enter or Esc; returns
// that key (0x0D or 0x1B). `name` holds what was typed, NUL-terminated, in both cases.
char get_name(char* name);

// Makes the status line active, clears it and writes the prompt from its first column.
void show_name_prompt(const char* prompt);
