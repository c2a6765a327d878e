// The simulated keypad served from another process on the master side of a pty, as serio_raw
// serves a real one: the program opens the slave as its device; each byte it writes reaches the
// keypad, and each answer and read-out byte comes back to be read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/fault.h"
#include "sim/keypad_memory.h"

class PtyKeypad {
  public:
    explicit PtyKeypad(const sim::Memory& memory, sim::Fault fault = {});
    ~PtyKeypad();
    PtyKeypad(const PtyKeypad&) = delete;
    PtyKeypad& operator=(const PtyKeypad&) = delete;

    // The pty's slave, for --device.
    const std::string& device() const { return device_; }
    const std::string& memory_file() const { return memory_file_; }
    // Stops the keypad's process and gives every byte it received, in order.
    std::vector<uint8_t> finish();

  private:
    void serve(const sim::Memory& memory, sim::Fault fault, int stop);

    int master_ = -1;
    int stop_ = -1;  // closing it tells the keypad's process to end
    pid_t server_ = -1;
    std::string device_;
    std::string memory_file_;
    std::string received_file_;
};
