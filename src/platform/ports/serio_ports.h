// SPDX-License-Identifier: GPL-3.0-or-later
// A real keypad on a PS/2 port that Linux's serio_raw driver hands over as a character device
// (/dev/serio_rawN): a write to the data port writes the byte to the device, status bit 0 says
// whether a byte from it is ready, a read of the data port takes it. The kernel owns the
// interrupt and the controller, so status bit 1 reads 0; the link tells what the keypad's bytes
// are for (receive: its key presses, a read-out, a raw key capture), and the IRQ1 mask marks
// when an exchange, the read-out's stream or the capture is in flight.
//
// The driver's queue holds kSerioRawQueueBytes, shared by every opener, and drops the newest when
// full, so a thread of its own drains the device into a queue here whatever the program is doing; a
// read that finds the queue full during a read-out tells that bytes may be lost, and a keypad that
// powered up again (its 0xAA, whenever it comes) is noted as it arrives.
//
// On a port the controller translates (set 2 into set 1) a read-out comes through translated:
// each byte of it is turned back into the one the keypad sent.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/os/unique_fd.h"
#include "platform/pc/kbd_controller.h"
#include "platform/pc/scan_translation.h"
#include "platform/ports/ports.h"
#include "platform/ports/serio_sysfs.h"

namespace platform {

// What serio_raw's queue holds: a read that returns this many bytes found it full, and it drops
// what comes while it is.
constexpr size_t kSerioRawQueueBytes = 63;

class SerioPorts : public PortBackend {
  public:
    // Nothing, with `error` naming the device and the reason, when it is no serio_raw device,
    // cannot be opened or another program has it.
    static std::unique_ptr<SerioPorts> open(const std::string& device, std::string* error);
    ~SerioPorts() override;
    SerioPorts(const SerioPorts&) = delete;
    SerioPorts& operator=(const SerioPorts&) = delete;

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    bool wait_byte(int ms) override;
    void receive(Reception reception) override;
    std::string failure() const override;
    bool take_lost_bytes() override;
    bool take_restart() override;
    bool last_write_went_out() const override { return last_write_went_out_; }
    std::string device() const override { return device_; }
    std::string other_readers() const override;

  private:
    // What the bytes that arrive now belong to. Outside an exchange, a read-out or a capture
    // they are the keypad's own key presses, which the system's keyboard handling takes. Between
    // an answer of the read-out's request and its stream (IRQ1 let go) they are kept, not ready.
    enum class Flight { kNone, kExchange, kReadOutArmed, kReadOut, kCapture };

    SerioPorts(UniqueFd fd, std::string device, const SerioPort& port);
    void drain_device();
    void watch_for_restart(uint8_t byte, bool reading_out);
    void fail(int error_number);
    bool byte_ready();
    void set_irq_mask(uint8_t value);
    void drop_unclaimed();
    void write_byte(uint8_t value);
    uint8_t take_byte();

    const UniqueFd fd_;
    const std::string device_;
    // An untranslated port hands a capture set 2; the controller would have given set 1.
    const bool translate_captures_;
    // A translated port hands a read-out over translated.
    const bool untranslate_readout_;
    // Its write end tells the reader thread to end.
    UniqueFd stop_read_, stop_write_;

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<uint8_t> received_;  // guarded by mutex_
    std::string failure_;           // guarded by mutex_
    bool lost_ = false;             // guarded by mutex_
    bool restarted_ = false;        // guarded by mutex_
    // Through a translating controller: Left Shift is down, and the byte before was 0xE0.
    bool shift_down_ = false;    // guarded by mutex_
    bool after_prefix_ = false;  // guarded by mutex_
    bool last_write_went_out_ = false;
    std::thread reader_;

    Flight flight_ = Flight::kNone;                 // guarded by mutex_
    Reception reception_ = Reception::kKeyPresses;  // guarded by mutex_
    Set1Translator translator_;
    std::optional<uint8_t> translated_;  // a capture's byte, translated; guarded by mutex_
    int64_t last_present_us_ = 0;
    uint8_t last_data_ = 0;
    uint8_t irq_mask_ = kIrqMaskAtStart;
    uint8_t system_control_ = 0;
};

}  // namespace platform
