// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/raw_capture.h"

#include "platform/os/stop.h"
#include "platform/terminal/console.h"

namespace {

// The extra Shift that the keyboard sends before some extended keys.
constexpr int FAKE_SHIFT = platform::kExtendedPrefix << 8 | 0x2A;
constexpr int LEFT_ALT = 0x38;
constexpr int RIGHT_ALT = platform::kExtendedPrefix << 8 | LEFT_ALT;

// Break codes, also after E0, and the controller's own bytes such as 0xFA have bit 7 set; a 0
// byte would become a content terminator.
bool ends_capture(int code) {
    int low = code & 0xFF;
    return code != FAKE_SHIFT && low != 0 && !(low & platform::kBreakBit);
}

}  // namespace

uint8_t get_kk(LINK_PORT& port) {
    if (!wait_keyboard_byte(port, platform::kNoTimeLimit)) return 0;  // the link has failed
    uint8_t byte = read_port(port, platform::kPortData);
    pulse_port_b(port);
    return byte;
}

int get_scan_code(LINK_PORT& port) {
    receive_as(port, platform::Reception::kCapture);
    mask_irq1(port);
    int code;
    do {
        uint8_t byte = get_kk(port);
        code = byte;
        if (byte == platform::kExtendedPrefix) {
            code = (platform::kExtendedPrefix << 8) + get_kk(port);
        } else if (byte == platform::kPausePrefix) {
            get_kk(port);
            code = PAUSE_CODE;
        }
    } while (!ends_capture(code) && port.backend->failure().empty() && !platform::stop_signal());
    unmask_irq1(port);
    receive_as(port, platform::Reception::kKeyPresses);
    return ends_capture(code) ? code : NO_KEY;
}

int scan_code_with_alt(const platform::KeyEvent& key) {
    bool alt_held = false;
    for (int i = 0; i < key.set1_length; ++i) {
        int code = key.set1[i];
        if (code == platform::kExtendedPrefix && i + 1 < key.set1_length)
            code = platform::kExtendedPrefix << 8 | key.set1[++i];
        if (code == LEFT_ALT || code == RIGHT_ALT)
            alt_held = true;
        else if (ends_capture(code))
            return alt_held ? code : NO_KEY;
    }
    return NO_KEY;
}

// Stands in for the video BIOS cursor call (interrupt 0x10, function 0x01).
void cursor(int cur) {
    if (cur == CURSOR_BLOCK)
        con::set_cursor_shape(0, 7);
    else if (cur == CURSOR_UNDERLINE)
        con::set_cursor_shape(6, 7);
}
