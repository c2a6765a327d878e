// SPDX-License-Identifier: GPL-3.0-or-later
// The PC/AT's keyboard controller (an 8042), the mask register of its interrupt controller (an
// 8259) and system control port B, as the link, the raw key capture and the back ends that stand
// in for them see them.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint16_t kPortData = 0x60;           // a byte to or from the keyboard
constexpr uint16_t kPortStatus = 0x64;         // the controller's status
constexpr uint16_t kPortIrqMask = 0x21;        // the 8259's interrupt mask
constexpr uint16_t kPortSystemControl = 0x61;  // port B

// Status bits.
constexpr uint8_t kOutputBufferFull = 0x01;  // a byte from the keyboard waits at the data port
constexpr uint8_t kInputBufferFull = 0x02;   // the controller has not taken the last byte yet

// In the interrupt mask: IRQ1, the keyboard interrupt; 1 = masked.
constexpr uint8_t kIrq1 = 0x02;

// The 8259's mask as the PC/AT leaves it at start: IRQ1 (the keyboard) among those open.
constexpr uint8_t kIrqMaskAtStart = 0xB8;

// In port B: pulsed after a byte is read from the data port, the other bits kept.
constexpr uint8_t kPortBPulse = 0x80;

}  // namespace platform
