#include "link/program.h"

#include "link/channel.h"

namespace {

// One run of the programming sequence: where its bytes go and its working values.
struct PROGRAM_RUN {
    int (*send)(uint8_t byte);  // send_cmd, or a stand-in that takes every byte
    void (*progress)(unsigned tmpcounter);
    int ads = MACRO_BASE;
    unsigned tmpcounter = 0;
    int echo = -1;
    int sent = 0;  // bytes handed to `send`, the closing pair's included
};

int send_byte(PROGRAM_RUN* run, uint8_t byte) {
    ++run->sent;
    return run->send(byte);
}

// One byte of the sequence; false once the keypad did not take it.
bool put(PROGRAM_RUN* run, uint8_t byte) {
    run->echo = send_byte(run, byte);
    return run->echo == KBD_ACK;
}

bool put_address(PROGRAM_RUN* run, int address) {
    return put(run, CMD_SET_ADDRESS) && put(run, address_high(address)) &&
           put(run, address_low(address));
}

bool put_opening(PROGRAM_RUN* run) {
    return put_address(run, 0) && put(run, CMD_WRITE_DATA) && put(run, KEYPAD_SIGNATURE[0]) &&
           put(run, KEYPAD_SIGNATURE[1]) && put(run, sysctrl & 0x7F) && put(run, mcrctrl & 0x7F);
}

bool put_content(PROGRAM_RUN* run, const KEYMAP& key) {
    int length = content_length(key);
    for (int i = 0; i < length; ++i) {
        uint8_t byte = key.keyvalue[i];
        if (byte == PRTSC_CODE && i > 0 && key.keyvalue[i - 1] == EXT_PREFIX) byte = KEYPAD_PRTSC;
        ++run->tmpcounter;
        if (!put(run, byte)) return false;
        if (run->progress) run->progress(run->tmpcounter);
    }
    return put(run, 0);
}

// Key k's table entry and, for a kind above 1, its content at the address `ads` gives it.
bool put_key(PROGRAM_RUN* run, int k) {
    const KEYMAP& key = *key_of_number(k);
    int address = run->ads;
    run->ads = next_content_address(run->ads, key);
    if (!put_address(run, key_table_address(k)) || !put(run, CMD_WRITE_DATA)) return false;
    uint8_t kind = entry_kind_bits(key.attr);
    if (key.attr <= SPECIAL_CODE) return put(run, kind) && put(run, key.keyvalue[0]);
    if (!put(run, kind | address_high(address)) || !put(run, address_low(address))) return false;
    return put_address(run, address) && put(run, CMD_WRITE_DATA) && put_content(run, key);
}

void run_sequence(PROGRAM_RUN* run) {
    if (put_opening(run)) {
        for (int k = 0; k < KEY_NUMBERS; ++k)
            if (!put_key(run, k)) break;
    }
    send_byte(run, CMD_CLOSE);
    send_byte(run, 0x00);
}

int take_every_byte(uint8_t) {
    return KBD_ACK;
}

}  // namespace

int next_content_address(int ads, const KEYMAP& key) {
    return key.attr > SPECIAL_CODE ? ads + content_length(key) + 1 : ads;
}

int content_end_address() {
    int ads = MACRO_BASE;
    for (int k = 0; k < KEY_NUMBERS; ++k) ads = next_content_address(ads, *key_of_number(k));
    return ads;
}

bool keymap_fits_keypad() {
    return content_end_address() <= KEYPAD_MEMORY_SIZE;
}

int send_keymap(void (*progress)(unsigned tmpcounter)) {
    PROGRAM_RUN run = {.send = send_cmd, .progress = progress};
    run_sequence(&run);
    return run.echo;
}

int programming_length() {
    PROGRAM_RUN run = {.send = take_every_byte, .progress = nullptr};
    run_sequence(&run);
    return run.sent;
}
