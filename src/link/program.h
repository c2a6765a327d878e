// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the key map and the option bytes into the keypad: the programming sequence, whole or
// in runs of the bytes that differ.
#pragma once

#include <string>

#include "core/model/keymap.h"
#include "link/channel.h"
#include "platform/pc/keypad_protocol.h"

// The content address counter `ads` after a key's turn: a key of kind above 1 takes its content
// and the 0 behind it.
int next_content_address(int ads, const KEYMAP& key);
// The value of `ads` after key number 127 of `map`: one past the last byte the contents would
// take.
int content_end_address(const KEYMAP_SET& map);

// Whether the keypad can hold a map, and if not, why.
enum FIT_VERDICT : uint8_t {
    FIT_OK,
    FIT_MEMORY_OVER,        // the memory left (content_memory_left) is below 0
    FIT_PAST_LAST_ADDRESS,  // within the count, but the contents and their 0s run past 4095
    FIT_UNSTORABLE_KIND,    // a key of a kind the key table's two bits cannot hold
};
struct KEYPAD_FIT {
    FIT_VERDICT verdict;
    int memory_left;  // content_memory_left(map)
    int end_address;  // content_end_address(map)
    int cell;         // FIT_UNSTORABLE_KIND: the first such key, as a snapshot cell number
    int kind;         // and its kind
};
// The one check of a map before it is programmed, for Alt+W and the command line alike: the
// memory count first, then the last address (which a map of 128 content keys can pass by one
// byte at a count of 0), then the kinds.
KEYPAD_FIT keypad_fit(const KEYMAP_SET& map);
// Why the keypad cannot hold the map, in the words the status line shows after "Error,":
// "Keyboard memory left :-12"; "" for FIT_OK.
std::string describe_keypad_fit(const KEYPAD_FIT& fit);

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

// How a programming run ended.
struct PROGRAM_OUTCOME {
    int echo;          // the last answer before the closing pair: 0xFA when every byte was taken
    int closing_echo;  // the closing pair's first answer other than 0xFA; 0xFA when taken whole
};

// Told `tmpcounter`, the content bytes the keypad took so far, after each one it took.
struct PROGRAM_PROGRESS {
    void (*taken)(void* context, unsigned tmpcounter);
    void* context;
};
constexpr PROGRAM_PROGRESS NO_PROGRAM_PROGRESS = {nullptr, nullptr};

// Sends the whole programming sequence for `map` through `port`: as few runs as store every field
// of it (the header; the key table and the contents from KEY_TABLE_BASE on, one run while the
// keypad can tell each field's end), and the closing pair. Stops at the first answer other than
// 0xFA; the closing pair goes out whole once any byte did, even after a stop, but not after the
// keypad restarted (KBD_RESTART). `progress` is told of each content byte the keypad took. Returns
// the last answer before the closing pair, or, when every byte before it was taken, the closing
// pair's first answer other than 0xFA (0xFA when all went through); `outcome`, if given, gets both.
// The caller checks keypad_fit(map) first.
int send_keymap(LINK_PORT& port, const KEYMAP_SET& map, const PROGRAM_PROGRESS& progress,
                PROGRAM_OUTCOME* outcome = nullptr);
// The number of bytes send_keymap sends for `map` when the keypad takes every one.
int programming_length(const KEYMAP_SET& map);

// Why a programming run on `port` that ended with answer `echo` failed, in `reason` (`size`
// bytes): the link's own failure, the keypad's restart, or what `keypad` ("the keypad", "the keypad
// on /dev/serio_raw0") answered, each with how far the run got (`sent` of `total` bytes). True when
// the reason stands on its own (the link failed or the keypad restarted).
bool describe_programming_failure(const LINK_PORT& port, const char* keypad, int echo, long sent,
                                  long total, char* reason, int size);
// "the keypad refused the end of programming (answered 0xFE)".
std::string describe_closing_refusal(const char* keypad, int closing_echo);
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

struct KEYPAD_IMAGE;
// Sends through `port` each run as 0xEB, its address, 0xEA and the bytes `image` holds there, then
// the closing pair; for no runs, nothing at all. Stops, closes and answers as send_keymap does
// (0xFA for no runs); `progress` counts the content bytes of the image.
int send_runs(LINK_PORT& port, const KEYPAD_IMAGE& image, const WRITE_RUN* runs, int count,
              const PROGRAM_PROGRESS& progress, PROGRAM_OUTCOME* outcome = nullptr);
// The number of bytes send_runs sends for these runs when the keypad takes every one.
int runs_length(const WRITE_RUN* runs, int count);
