// SPDX-License-Identifier: GPL-3.0-or-later
// The VRN-718's side of the link: the bytes it takes and answers, and its memory as the
// programming sequence addresses it. The program's link, the serio back end and the simulated
// keypad all read the wire by these; the names are the system's.
#pragma once

#include <cstdint>

// Command bytes. Every byte sent, command or data, is answered on its own.
constexpr uint8_t CMD_WRITE_DATA = 0xEA;   // the bytes to store from the address last set on
constexpr uint8_t CMD_SET_ADDRESS = 0xEB;  // a two-byte address follows
constexpr uint8_t CMD_READ_DATA = 0xEC;    // with READ_DATA_ALL: the key map as an image stream
constexpr uint8_t CMD_CLOSE = 0xED;        // with 0x00 ends a run (in the standard set: lights off)
constexpr uint8_t READ_DATA_ALL = 0x80;

// Answers.
constexpr uint8_t KBD_ACK = 0xFA;     // the byte was taken
constexpr uint8_t KBD_RESEND = 0xFE;  // the byte was refused
// Sent unasked once the keypad has powered up (plugged in again, or after a brown-out): whatever
// it was taking is lost. Through a translating controller it also stands for Left Shift let go.
constexpr uint8_t KBD_RESTART = 0xAA;

// The memory: 4096 addresses of 12 bits. Addresses 0 to 3 hold the signature and the two option
// bytes; key number k has a two-byte table entry at KEY_TABLE_BASE + 2k; the contents of the keys
// of a kind above 1, each followed by a 0, are packed from MACRO_BASE on.
constexpr int KEYPAD_MEMORY_SIZE = 4096;
constexpr uint8_t KEYPAD_SIGNATURE[] = {0xAA, 0x55};
constexpr int KEYPAD_HEADER_SIZE = 4;
constexpr int KEY_TABLE_BASE = 256;
constexpr int MACRO_BASE = 512;
// The bits of an option byte that are written to the keypad's header: its bit 7 is not kept.
constexpr uint8_t OPTION_BYTE_BITS = 0x7F;

constexpr int key_table_address(int key_number) {
    return KEY_TABLE_BASE + 2 * key_number;
}

// An address as two bytes, after CMD_SET_ADDRESS and in a table entry: the first holds bits 8-11
// in its bits 0-3 and bit 7 in its bit 6, the second bits 0-6.
constexpr uint8_t address_high(int address) {
    return static_cast<uint8_t>(((address >> 8) & 0x0F) | ((address >> 1) & 0x40));
}
constexpr uint8_t address_low(int address) {
    return static_cast<uint8_t>(address & 0x7F);
}
constexpr int unpack_address(uint8_t high, uint8_t low) {
    return ((high & 0x0F) << 8) | ((high & 0x40) << 1) | (low & 0x7F);
}

// A table entry's first byte holds the key's kind in bits 4-5; for a kind above 1 its content
// address's high byte is ORed in, and the second byte is its low byte; for kinds 0 and 1 the
// second byte is the key's one code.
constexpr uint8_t ENTRY_KIND_MAX = 0x03;  // two bits: kinds 0 to 3
constexpr bool entry_holds_kind(uint8_t kind) {
    return kind <= ENTRY_KIND_MAX;
}
constexpr uint8_t entry_kind_bits(uint8_t kind) {
    return static_cast<uint8_t>(kind << 4);
}
constexpr uint8_t kind_of_entry(uint8_t first) {
    return (first >> 4) & ENTRY_KIND_MAX;
}

// What the keypad holds after 0xE0 where the key map holds PRTSC_CODE.
constexpr uint8_t KEYPAD_PRTSC = 0x7C;

// The read-out's transfer encoding: the image's markers (0xFA to 0xFD) travel as themselves,
// every other image byte as two halves of 4 bits, each plus 2 (0x02 to 0x11), the high half first.
constexpr uint8_t TRANSFER_MARKER_FIRST = 0xFA;
constexpr uint8_t TRANSFER_MARKER_LAST = 0xFD;
constexpr uint8_t TRANSFER_HALF_BIAS = 0x02;
constexpr bool is_transfer_marker(uint8_t byte) {
    return byte >= TRANSFER_MARKER_FIRST && byte <= TRANSFER_MARKER_LAST;
}
constexpr bool is_transfer_half(uint8_t byte) {
    return byte >= TRANSFER_HALF_BIAS && byte <= TRANSFER_HALF_BIAS + 0x0F;
}
constexpr bool is_transfer_byte(uint8_t byte) {
    return is_transfer_marker(byte) || is_transfer_half(byte);
}
