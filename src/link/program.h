// Writing the key map and the option bytes into the keypad: the programming sequence, whole or
// in runs of the bytes that differ.
#pragma once

#include <string>

#include "core/model/keymap.h"
#include "platform/keypad_protocol.h"

// The content address counter `ads` after a key's turn: a key of kind above 1 takes its content
// and the 0 behind it.
int next_content_address(int ads, const KEYMAP& key);
// The value of `ads` after key number 127 of `map`: one past the last byte the contents would
// take.
int content_end_address(const KEYMAP_SET& map);
// False when the contents of `map` would run past address 4095 (only a long content on the spare
// cell, written once for each of its key numbers, can do that).
bool keymap_fits_keypad(const KEYMAP_SET& map);
// The keypad memory left for the contents of `map` as the load counts it: KEYPAD_CONTENT_MEMORY
// less one byte per content byte, for every key number; below 0 for a map that does not fit.
int content_memory_left(const KEYMAP_SET& map);

// A field of the keypad's memory as the programming sequence stores it.
enum FIELD_KIND : uint8_t {
    FIELD_HEADER,   // the signature and the two option bytes, at 0
    FIELD_ENTRY,    // a key table entry, at 256 + 2k
    FIELD_CONTENT,  // a key's content and its 0, from MACRO_BASE on
};

struct MEMORY_FIELD {
    FIELD_KIND kind;
    int address;
    int length;                      // a content's 0 included
    uint8_t bytes[MAX_CONTENT + 1];  // as the keypad holds them: 0x7C where the map has E0 88
};

// Hands `visit` every field that programming `map` stores, in the order the sequence sends them:
// the header, then for each key number its table entry and, for a kind above 1, its content.
// Stops at the first visit that returns false and returns false then.
bool for_each_field(const KEYMAP_SET& map, bool (*visit)(void* context, const MEMORY_FIELD& field),
                    void* context);

// Sends the whole programming sequence for `map`: the opening, the table entry and content of every
// key number, and the closing pair, which goes out in every case. Stops at the first answer other
// than 0xFA. `progress`, if given, gets `tmpcounter` after each content byte the keypad took.
// Returns the last answer before the closing pair (0xFA when the whole sequence went through).
// The caller checks keymap_fits_keypad(map) first.
int send_keymap(const KEYMAP_SET& map, void (*progress)(unsigned tmpcounter));
// The number of bytes send_keymap sends for `map` when the keypad takes every one: the same
// sequence, counted instead of sent.
int programming_length(const KEYMAP_SET& map);

// Why a programming run that ended with answer `echo` failed, in `reason` (`size` bytes): the
// link's own failure, or what `keypad` ("the keypad", "the keypad on /dev/serio_raw0") answered,
// each with how far the run got (`sent` of `total` bytes). True when the link itself failed.
bool describe_programming_failure(const char* keypad, int echo, long sent, long total, char* reason,
                                  int size);
// How far a programming run that signal `sig` stopped got, to follow "... was ": "stopped by
// SIGTERM after 7 of 929 bytes (the closing pair included); the keypad holds part of the map".
std::string describe_stopped_programming(int sig, long sent, long total);

// A run of bytes stored from one address on; it costs RUN_OPENING_LENGTH bytes more than its own:
// 0xEB, the two address bytes and 0xEA.
constexpr int RUN_OPENING_LENGTH = 4;
struct WRITE_RUN {
    int address;
    int length;
};

// Sends each run as 0xEB, its address, 0xEA and the bytes `memory` holds there, then the closing
// pair; for no runs, nothing at all. Stops at the first answer other than 0xFA, and the closing
// pair still goes out. Returns the last answer before the closing pair (0xFA for no runs).
int send_runs(const uint8_t* memory, const WRITE_RUN* runs, int count);
// The number of bytes send_runs sends for these runs when the keypad takes every one.
int runs_length(const WRITE_RUN* runs, int count);
