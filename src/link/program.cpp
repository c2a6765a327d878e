#include "link/program.h"

#include "link/channel.h"

namespace {

// One byte of the sequence; false once the keypad did not take it.
bool put(uint8_t byte, int* echo) {
    *echo = send_cmd(byte);
    return *echo == KBD_ACK;
}

bool put_address(int address, int* echo) {
    return put(CMD_SET_ADDRESS, echo) && put(address_high(address), echo) &&
           put(address_low(address), echo);
}

bool put_opening(int* echo) {
    return put_address(0, echo) && put(CMD_WRITE_DATA, echo) && put(KEYPAD_SIGNATURE[0], echo) &&
           put(KEYPAD_SIGNATURE[1], echo) && put(sysctrl & 0x7F, echo) && put(mcrctrl & 0x7F, echo);
}

bool put_content(const KEYMAP& key, unsigned* tmpcounter, void (*progress)(unsigned), int* echo) {
    int length = content_length(key);
    for (int i = 0; i < length; ++i) {
        uint8_t byte = key.keyvalue[i];
        if (byte == PRTSC_CODE && i > 0 && key.keyvalue[i - 1] == EXT_PREFIX) byte = KEYPAD_PRTSC;
        ++*tmpcounter;
        if (!put(byte, echo)) return false;
        if (progress) progress(*tmpcounter);
    }
    return put(0, echo);
}

// Key k's table entry and, for a kind above 1, its content at the address `ads` gives it.
bool put_key(int k, int* ads, unsigned* tmpcounter, void (*progress)(unsigned), int* echo) {
    const KEYMAP& key = *key_of_number(k);
    int address = *ads;
    *ads = next_content_address(*ads, key);
    if (!put_address(key_table_address(k), echo) || !put(CMD_WRITE_DATA, echo)) return false;
    uint8_t kind = entry_kind_bits(key.attr);
    if (key.attr <= SPECIAL_CODE) return put(kind, echo) && put(key.keyvalue[0], echo);
    if (!put(kind | address_high(address), echo) || !put(address_low(address), echo)) return false;
    return put_address(address, echo) && put(CMD_WRITE_DATA, echo) &&
           put_content(key, tmpcounter, progress, echo);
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
    int echo = -1;
    int ads = MACRO_BASE;
    unsigned tmpcounter = 0;
    if (put_opening(&echo)) {
        for (int k = 0; k < KEY_NUMBERS; ++k)
            if (!put_key(k, &ads, &tmpcounter, progress, &echo)) break;
    }
    send_cmd(CMD_CLOSE);
    send_cmd(0x00);
    return echo;
}
