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

struct PtyLine {
    sim::Fault fault;
    // The port goes away when the keypad receives this byte (counted from 1), unanswered.
    long hang_up_at = 0;
    // As on a PS/2 line behind serio_raw: each answer 1 ms after its byte, stream bytes 1 ms
    // apart, and the driver's queue of 63 bytes, which drops the newest byte when it is full.
    bool paced = false;
};

class PtyKeypad {
  public:
    explicit PtyKeypad(const sim::Memory& memory, PtyLine line = {});
    ~PtyKeypad();
    PtyKeypad(const PtyKeypad&) = delete;
    PtyKeypad& operator=(const PtyKeypad&) = delete;

    // The pty's slave, for --device.
    const std::string& device() const { return device_; }
    const std::string& memory_file() const { return memory_file_; }
    // Bytes the keypad sends unasked, as when its keys are pressed.
    void press(const std::vector<uint8_t>& bytes);
    // Stops the keypad's process and gives every byte it received, in order.
    std::vector<uint8_t> finish();
    // After finish(): the bytes a full driver queue dropped.
    long dropped() const { return dropped_; }

  private:
    void serve(PtyLine line, int master, int stop, int keys);

    int stop_ = -1;  // closing it tells the keypad's process to end
    int keys_ = -1;  // bytes for the keypad to send unasked
    pid_t server_ = -1;
    long dropped_ = 0;
    std::string device_;
    std::string memory_file_;
    std::string received_file_;
    std::string dropped_file_;
};
