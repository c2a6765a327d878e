// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated keypad served from another process on the master side of a pty, as serio_raw
// serves a real one: the program opens the slave as its device; each byte it writes reaches the
// keypad, and each answer and read-out byte comes back to be read. For as long as it lives a sysfs
// tree of its own shows the pty as serio_raw0 on serio0, an i8042 port.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/fault.h"
#include "sim/keypad_memory.h"

// For as long as it lives, a sysfs tree of its own in which `device` is serio_raw0 on serio0, an
// i8042 port of serio type `type` ("01" untranslated, "06" translated).
class FakeSerioSysfs {
  public:
    FakeSerioSysfs(const std::string& device, const char* type);
    ~FakeSerioSysfs();
    FakeSerioSysfs(const FakeSerioSysfs&) = delete;
    FakeSerioSysfs& operator=(const FakeSerioSysfs&) = delete;

  private:
    std::string root_;
};

struct PtyLine {
    sim::Fault fault;
    // The port goes away when the keypad receives this byte (counted from 1), unanswered.
    long hang_up_at = 0;
    // As on a PS/2 line behind serio_raw: each answer 1 ms after its byte, stream bytes 1 ms
    // apart, and the driver's queue of 63 bytes, which drops the newest byte when it is full.
    // Otherwise 100 us a byte, held back while the program has half a queue to take.
    bool paced = false;
    // The port's serio type: "01" an untranslated i8042 port, "06" one whose controller
    // translates; the keypad's answers and read-out then come as the controller hands them over
    // (the bytes of press() go as they are given).
    const char* port_type = "01";
    // Bytes put into every read-out stream after its first readout_insert_at bytes, as a line
    // that picks up noise or a keypad whose key is pressed mid-stream.
    long readout_insert_at = -1;
    std::vector<uint8_t> readout_insert = {};
};

class PtyKeypad {
  public:
    explicit PtyKeypad(const sim::Memory& memory, const PtyLine& line = {});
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
    // The keypad's process, which holds the device open as well.
    pid_t server() const { return server_; }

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
    std::optional<FakeSerioSysfs> sysfs_;
};
