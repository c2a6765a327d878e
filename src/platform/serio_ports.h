// A real keypad on a PS/2 port that Linux's serio_raw driver hands over as a character device
// (/dev/serio_rawN): a write to the data port writes the byte to the device, status bit 0 says
// whether a byte from it is ready, a read of the data port reads it. The kernel owns the
// interrupt and the controller, so status bit 1 reads 0 and ports 0x21 and 0x61 only keep what
// is written to them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/ports.h"

namespace platform {

class SerioPorts : public PortBackend {
  public:
    // Nothing, with `error` naming the device and the reason, when it cannot be opened.
    static std::unique_ptr<SerioPorts> open(const std::string& device, std::string* error);
    ~SerioPorts() override;
    SerioPorts(const SerioPorts&) = delete;
    SerioPorts& operator=(const SerioPorts&) = delete;

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

  private:
    explicit SerioPorts(int fd) : fd_(fd) {}
    bool readable() const;
    void wait_readable();
    void read_ready_bytes();

    int fd_;
    // The driver keeps only 64 bytes and drops the rest, so whatever is ready is read at once.
    std::deque<uint8_t> received_;
    // The pause count when a status read last found nothing; none yet at the start.
    uint64_t pauses_at_empty_poll_ = UINT64_MAX;
    uint8_t last_data_ = 0;
    uint8_t irq_mask_ = 0xB8;
    uint8_t system_control_ = 0;
};

}  // namespace platform
