// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/program.h"

#include <cstdio>
#include <string>

#include "files/snapshot.h"
#include "link/channel.h"
#include "link/write_plan.h"
#include "platform/os/stop.h"

namespace {

// One run of the programming sequence: where its bytes go and its working values.
struct PROGRAM_RUN {
    int (*send)(LINK_PORT* port, uint8_t byte);  // send_cmd_in_run, or one that takes every byte
    LINK_PORT* port;                             // where the bytes go; null for the stand-in
    PROGRAM_PROGRESS progress;
    bool obeys_stop;  // a stand-in that only measures the run goes on whatever comes
    unsigned tmpcounter = 0;
    int echo = KBD_ACK;
    int closing_echo = KBD_ACK;
    int sent = 0;  // bytes handed to `send`, the closing pair's included
};

int send_byte(PROGRAM_RUN* run, uint8_t byte) {
    ++run->sent;
    return run->send(run->port, byte);
}

// One byte of the sequence; false once the keypad did not take it. After a stop nothing more of
// the sequence goes out.
bool put(PROGRAM_RUN* run, uint8_t byte) {
    if (run->obeys_stop && platform::stop_signal()) {
        run->echo = -1;
        return false;
    }
    run->echo = send_byte(run, byte);
    return run->echo == KBD_ACK;
}

bool put_address(PROGRAM_RUN* run, int address) {
    // The && chain stops at the first refusal, so no address byte follows a command that was not
    // taken.
    return put(run, CMD_SET_ADDRESS) && put(run, address_high(address)) &&
           put(run, address_low(address));
}

// The closing pair, whole, once any byte of the run went out: a stop asked for while a byte was
// in flight takes effect after it. Nothing goes to a keypad that restarted (it takes no part of a
// run from before), and 0x00 not after a refused 0xED, which would leave the keypad taking data.
void put_closing(PROGRAM_RUN* run) {
    if (run->sent == 0 || run->echo == KBD_RESTART) return;
    run->closing_echo = send_byte(run, CMD_CLOSE);
    if (run->closing_echo == KBD_RESTART) return;
    if (run->closing_echo != KBD_ACK && run->closing_echo >= 0) return;
    int answer = send_byte(run, 0x00);
    if (run->closing_echo == KBD_ACK) run->closing_echo = answer;
}

// Each run as 0xEB, its address, 0xEA and the bytes; a content's bytes before its 0 are counted
// and shown. Then the closing pair.
void put_runs(PROGRAM_RUN* run, const KEYPAD_IMAGE& image, const WRITE_RUN* runs, int count) {
    for (int r = 0; r < count; ++r) {
        if (!put_address(run, runs[r].address) || !put(run, CMD_WRITE_DATA)) break;
        int i = 0;
        for (; i < runs[r].length; ++i) {
            int address = runs[r].address + i;
            bool counted = image.flags[address] & IMAGE_COUNTED;
            if (counted) ++run->tmpcounter;
            if (!put(run, image.bytes[address])) break;
            if (counted && run->progress.taken)
                run->progress.taken(run->progress.context, run->tmpcounter);
        }
        if (i < runs[r].length) break;
    }
    put_closing(run);
}

// What send_keymap and send_runs return.
int run_result(const PROGRAM_RUN& run, PROGRAM_OUTCOME* outcome) {
    if (outcome) *outcome = {.echo = run.echo, .closing_echo = run.closing_echo};
    return run.echo != KBD_ACK ? run.echo : run.closing_echo;
}

// The full write of `map`, sent through `run`.
void run_full_write(const KEYMAP_SET& map, PROGRAM_RUN* run) {
    KEYPAD_IMAGE image;
    WRITE_PLAN plan;
    make_keypad_image(map, &image);
    plan_full_write(image, &plan);
    put_runs(run, image, plan.runs, plan.count);
}

int take_every_byte(LINK_PORT*, uint8_t) {
    return KBD_ACK;
}

int send_to_keypad(LINK_PORT* port, uint8_t byte) {
    return send_cmd_in_run(*port, byte);
}

MEMORY_FIELD header_field(const KEYMAP_SET& map) {
    MEMORY_FIELD field = {
        .kind = FIELD_HEADER, .address = 0, .length = KEYPAD_HEADER_SIZE, .bytes = {}};
    field.bytes[0] = KEYPAD_SIGNATURE[0];
    field.bytes[1] = KEYPAD_SIGNATURE[1];
    field.bytes[2] = map.sysctrl & OPTION_BYTE_BITS;
    field.bytes[3] = map.mcrctrl & OPTION_BYTE_BITS;
    return field;
}

// Key k's table entry: its kind, and for a kind above 1 the address of its content.
MEMORY_FIELD entry_field(int k, const KEYMAP& key, int content_address) {
    MEMORY_FIELD field = {
        .kind = FIELD_ENTRY, .address = key_table_address(k), .length = 2, .bytes = {}};
    uint8_t kind = entry_kind_bits(key.attr);
    // Up to SPECIAL_CODE the entry itself holds the key's single value and content_address is not
    // used. Above it, the first byte combines the kind's bits with the high part of the address.
    if (key.attr <= SPECIAL_CODE) {
        field.bytes[0] = kind;
        field.bytes[1] = key.keyvalue[0];
    } else {
        field.bytes[0] = kind | address_high(content_address);
        field.bytes[1] = address_low(content_address);
    }
    return field;
}

// The content as the keypad holds it: a 0x88 after 0xE0 becomes 0x7C; then its 0.
MEMORY_FIELD content_field(const KEYMAP& key, int content_address) {
    MEMORY_FIELD field = {
        .kind = FIELD_CONTENT, .address = content_address, .length = 0, .bytes = {}};
    int length = content_length(key);
    for (int i = 0; i < length; ++i) {
        uint8_t byte = key.keyvalue[i];
        // The test looks at the map's own previous byte, not the converted one. E0 88 becomes E0
        // 7C, while an 88 at the start or after another byte stays.
        if (byte == PRTSC_CODE && i > 0 && key.keyvalue[i - 1] == EXT_PREFIX) byte = KEYPAD_PRTSC;
        field.bytes[i] = byte;
    }
    field.bytes[length] = 0;
    field.length = length + 1;
    return field;
}

}  // namespace

int next_content_address(int ads, const KEYMAP& key) {
    // With ads at 1000, a content of 3 bytes moves it to 1004; a key without content of its own
    // leaves it at 1000.
    return key.attr > SPECIAL_CODE ? ads + content_length(key) + 1 : ads;
}

int content_end_address(const KEYMAP_SET& map) {
    int ads = MACRO_BASE;
    // Goes by key number and not by cell, so a cell reached by several numbers takes room once for
    // each.
    for (int k = 0; k < KEY_NUMBERS; ++k) ads = next_content_address(ads, *key_of_number(k, map));
    return ads;
}

KEYPAD_FIT keypad_fit(const KEYMAP_SET& map) {
    KEYPAD_FIT fit = {.verdict = FIT_OK,
                      .memory_left = content_memory_left(map),
                      .end_address = content_end_address(map),
                      .cell = -1,
                      .kind = 0};
    if (fit.memory_left < 0) {
        fit.verdict = FIT_MEMORY_OVER;
    } else if (fit.end_address > KEYPAD_MEMORY_SIZE) {
        fit.verdict = FIT_PAST_LAST_ADDRESS;
    } else {
        for (int cell = 0; cell < SNAPSHOT_CELLS; ++cell) {
            const KEYMAP& key = map.key[cell_row(cell)][cell_col(cell)];
            if (entry_holds_kind(key.attr)) continue;
            fit.verdict = FIT_UNSTORABLE_KIND;
            fit.cell = cell;
            fit.kind = key.attr;
            break;
        }
    }
    return fit;
}

std::string describe_keypad_fit(const KEYPAD_FIT& fit) {
    char text[64] = "";
    switch (fit.verdict) {
        case FIT_OK:
            break;
        case FIT_MEMORY_OVER:
            snprintf(text, sizeof text, "Keyboard memory left :%d", fit.memory_left);
            break;
        case FIT_PAST_LAST_ADDRESS: {
            int over = fit.end_address - KEYPAD_MEMORY_SIZE;
            snprintf(text, sizeof text, "Key map exceeds keyboard memory by %d byte%s", over,
                     over == 1 ? "" : "s");
            break;
        }
        case FIT_UNSTORABLE_KIND:
            snprintf(text, sizeof text, "Key %s has kind %d (0 to %d only)",
                     cell_name(fit.cell).c_str(), fit.kind, ENTRY_KIND_MAX);
            break;
    }
    return text;
}

bool for_each_field(const KEYMAP_SET& map, bool (*visit)(void* context, const MEMORY_FIELD& field),
                    void* context) {
    MEMORY_FIELD field = header_field(map);
    if (!visit(context, field)) return false;
    int ads = MACRO_BASE;
    for (int k = 0; k < KEY_NUMBERS; ++k) {
        const KEYMAP& key = *key_of_number(k, map);
        // The entry must point to where this key's content starts, so the address is kept before
        // `ads` moves on. next_content_address must agree with the length content_field produces,
        // or later entries would point to the wrong place.
        int address = ads;
        ads = next_content_address(ads, key);
        field = entry_field(k, key, address);
        if (!visit(context, field)) return false;
        if (key.attr <= SPECIAL_CODE) continue;
        field = content_field(key, address);
        if (!visit(context, field)) return false;
    }
    return true;
}

int send_keymap(LINK_PORT& port, const KEYMAP_SET& map, const PROGRAM_PROGRESS& progress,
                PROGRAM_OUTCOME* outcome) {
    port.backend->take_restart();  // one before the run belongs to no part of it
    PROGRAM_RUN run = {
        .send = send_to_keypad, .port = &port, .progress = progress, .obeys_stop = true};
    run_full_write(map, &run);
    return run_result(run, outcome);
}

int programming_length(const KEYMAP_SET& map) {
    PROGRAM_RUN run = {.send = take_every_byte,
                       .port = nullptr,
                       .progress = NO_PROGRAM_PROGRESS,
                       .obeys_stop = false};
    run_full_write(map, &run);
    return run.sent;
}

bool describe_programming_failure(const LINK_PORT& port, const char* keypad, int echo, long sent,
                                  long total, char* reason, int size) {
    std::string link_failure = port.backend->failure();
    size_t room = static_cast<size_t>(size);
    if (!link_failure.empty()) {
        snprintf(reason, room, "%s; programming stopped after %ld of %ld bytes",
                 link_failure.c_str(), sent, total);
        return true;
    }
    if (echo == KBD_RESTART) {
        snprintf(reason, room,
                 "%s restarted (0x%02X) after %ld of %ld bytes: it was plugged in again or lost "
                 "power; run apply again",
                 keypad, KBD_RESTART, sent, total);
        return true;
    }
    if (echo < 0)
        snprintf(reason, room, "%s did not answer (%ld of %ld bytes sent)", keypad, sent, total);
    else
        snprintf(reason, room, "%s answered 0x%02X (%ld of %ld bytes sent)", keypad, echo & 0xFF,
                 sent, total);
    return false;
}

std::string describe_closing_refusal(const char* keypad, int closing_echo) {
    char text[96];
    if (closing_echo < 0)
        snprintf(text, sizeof text, "%s did not answer the end of programming", keypad);
    else
        snprintf(text, sizeof text, "%s refused the end of programming (answered 0x%02X)", keypad,
                 closing_echo & 0xFF);
    return text;
}

std::string describe_stopped_programming(int sig, long sent, long total) {
    return "stopped by " + platform::signal_name(sig) + " after " + std::to_string(sent) + " of " +
           std::to_string(total) + " bytes (the closing pair included); the keypad holds " +
           (sent == total ? "the whole map, not read back" : "part of the map");
}

int send_runs(LINK_PORT& port, const KEYPAD_IMAGE& image, const WRITE_RUN* runs, int count,
              const PROGRAM_PROGRESS& progress, PROGRAM_OUTCOME* outcome) {
    port.backend->take_restart();
    PROGRAM_RUN run = {
        .send = send_to_keypad, .port = &port, .progress = progress, .obeys_stop = true};
    put_runs(&run, image, runs, count);
    return run_result(run, outcome);
}

int runs_length(const WRITE_RUN* runs, int count) {
    if (count == 0) return 0;
    int length = 2;  // the closing pair
    // Runs of 1 and 3 bytes give 2 + 5 + 7 = 14.
    for (int r = 0; r < count; ++r) length += RUN_OPENING_LENGTH + runs[r].length;
    return length;
}
