// SPDX-License-Identifier: GPL-3.0-or-later
// Key presses on the test VM's own PS/2 keyboard: each byte is put into the keyboard controller's
// output buffer with its command 0xD2 ("as if the keyboard had sent it"), so it takes the whole
// way a key takes: the i8042 driver, atkbd, the kernel's keymap and the console's keyboard
// handling. The controller translates what a keyboard sends into set 1, so the bytes are set 1:
// a key's make code, and its break code (the make code with bit 7).
//
//   vrn718_vm_keys BYTE...    hex bytes, e.g. 38 31 B1 B8 for Alt+N
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr off_t kDataPort = 0x60;
constexpr off_t kStatusPort = 0x64;
constexpr uint8_t kOutputFull = 0x01;
constexpr uint8_t kInputFull = 0x02;
constexpr uint8_t kWriteOutputBuffer = 0xD2;

// Waits, up to a second, until the status bits `mask` are clear.
bool wait_clear(int port, uint8_t mask) {
    for (int i = 0; i < 1000; ++i) {
        uint8_t status;
        if (pread(port, &status, 1, kStatusPort) != 1) return false;
        if (!(status & mask)) return true;
        usleep(1000);
    }
    return false;
}

bool put(int port, off_t address, uint8_t value) {
    return wait_clear(port, kInputFull) && pwrite(port, &value, 1, address) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    int port = open("/dev/port", O_RDWR);
    if (port < 0) {
        perror("/dev/port");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        char* end;
        unsigned long byte = strtoul(argv[i], &end, 16);
        if (*end || byte > 0xFF) {
            fprintf(stderr, "vrn718_vm_keys: not a byte: %s\n", argv[i]);
            return 2;
        }
        // The driver takes each byte before the next one goes in; a key is held 20 ms.
        if (!wait_clear(port, kOutputFull) || !put(port, kStatusPort, kWriteOutputBuffer) ||
            !put(port, kDataPort, static_cast<uint8_t>(byte)) || !wait_clear(port, kOutputFull)) {
            fprintf(stderr, "vrn718_vm_keys: the keyboard controller did not take 0x%02lX\n", byte);
            return 1;
        }
        usleep(20000);
    }
    return 0;
}
