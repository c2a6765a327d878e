// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated controller and keypad as the port back end of a test, the keypad's memory in a
// temporary file. It is installed while it lives:
//
//     class ReadOut : public ProgramTest {
//       protected:
//         SimKeypad keypad_{{}, programmed_memory(0x03, 0x0F, {{2, SCAN_CODE, {0x1C}}})};
//     };
//
// and takes the plain unconnected controller back when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ports/ports.h"
#include "sim/controller.h"
#include "sim/fault.h"
#include "sim/keypad.h"
#include "sim/keypad_memory.h"

// A key as the keypad holds it after a programming run: its key number, kind and content (with
// 0x7C where the key map holds E0 88).
struct KeypadKey {
    int key_number;
    uint8_t kind;
    std::vector<uint8_t> content;
};

// The memory a programming run leaves behind: 0xAA 0x55 and the option bytes (AND 0x7F) at 0 to
// 3, every key number's table entry at 256 + 2k (kind 0 for key numbers not listed), and the
// contents of kinds 2 and 3, each with its 0, packed from 512 on in key-number order.
sim::Memory programmed_memory(uint8_t sysctrl, uint8_t mcrctrl, const std::vector<KeypadKey>& keys);

class SimKeypad {
  public:
    explicit SimKeypad(sim::Fault fault = {}, const sim::Memory& memory = sim::new_keypad_memory());
    ~SimKeypad();
    SimKeypad(const SimKeypad&) = delete;
    SimKeypad& operator=(const SimKeypad&) = delete;

    const std::string& memory_file() const { return memory_file_; }
    // What the memory file holds now.
    sim::Memory file_memory() const;
    // The keypad's memory as it stands.
    sim::Memory memory() const { return keypad_.memory(); }
    // Every byte the program wrote to the data port, and every byte it read there, in order.
    const std::vector<uint8_t>& sent() const { return recorder_.sent; }
    const std::vector<uint8_t>& received() const { return recorder_.received; }

  private:
    struct Recorder : platform::PortBackend {
        explicit Recorder(platform::PortBackend& ports) : inner(ports) {}
        uint8_t in(uint16_t port) override;
        void out(uint16_t port, uint8_t value) override;
        platform::PortBackend& inner;
        std::vector<uint8_t> sent;
        std::vector<uint8_t> received;
    };

    std::string memory_file_;
    sim::Keypad keypad_;
    sim::Controller controller_;
    Recorder recorder_;
};
