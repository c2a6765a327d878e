// SPDX-License-Identifier: GPL-3.0-or-later
// The file name input that both file commands share.
#pragma once

#include <climits>

// Room for a name as long as a path may be, and its NUL.
constexpr int NAME_BUFF_SIZE = PATH_MAX;
constexpr int NAME_MAX_CHARS = NAME_BUFF_SIZE - 1;

// Reads a file name at the cursor of the active window, echoing it, until Enter or Esc; returns
// that key (0x0D or 0x1B). `name` (NAME_BUFF_SIZE bytes) holds what was typed, NUL-terminated, in
// both cases; it starts as `offered`, which the user may take with Enter or change. The name is
// shown from the cursor to the window's last column but one; a longer name scrolls, as the edit
// line does, so that its end and the cursor behind it stay in view. Tab completes it from the
// names in its folder (complete_name); the choices, when several match, stand on the line until
// the next key, which then acts as ever.
char get_name(char* name, const char* offered = "");

// Makes the status line active, clears it and writes the prompt from its first column; the help
// box's lower border names the folder a relative name is taken from until get_name returns.
void show_name_prompt(const char* prompt);

// The file the key map was last loaded from or saved to, which Alt+S offers; empty for none.
extern char map_file_name[NAME_BUFF_SIZE];
void remember_map_file_name(const char* name);

// The path a name stands for: the name itself when it begins with '/', else the current folder
// and the name; `path` holds NAME_BUFF_SIZE bytes. False when the current folder has no name.
bool path_of_name(const char* name, char* path);

// Why the file just named could not be opened, read or written, from its errno, in parentheses
// for the status line: "(No such file or directory)". A folder, FIFO or device that a load
// refuses is "(not a regular file)". `reason` holds REASON_SIZE bytes.
void file_failure_reason(int error, char* reason);
