// SPDX-License-Identifier: GPL-3.0-or-later
// Tab in the file name prompt: the name typed so far completed from the names in its folder, as a
// shell completes a word.
#pragma once

// What Tab did to the name.
enum class COMPLETION {
    EXTENDED,  // the name grew: by the one name that matches (a folder's with its '/'), or by
               // what all the names that match begin with
    CHOICES,   // several names match and begin with nothing more: `choices` lists them
    NONE,      // no name matches, or the one that does is typed whole already
};

// Completes `name` (its `length` characters; at most `max_chars`) from the entries of the folder
// its last '/' ends (the current folder without one). Names beginning with a dot match only a
// dot typed. Only what can be typed (0x20 to 0x7E) is added; a name with other bytes is listed,
// with '?' for each of them, never typed. `choices` (choices_size bytes) gets the names that
// match, sorted, a folder's with '/', two blanks between, cut where it ends; their count
// follows when not all of them fit.
COMPLETION complete_name(char* name, int* length, int max_chars, char* choices, int choices_size);

// `text` as the screen may show it, each byte outside 0x20 to 0x7E as '?'; the end kept when it
// is longer than `size` - 1 characters, with "..." before it.
void printable_tail(const char* text, char* shown, int size);
