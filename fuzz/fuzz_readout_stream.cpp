// SPDX-License-Identifier: GPL-3.0-or-later
// A keypad's read-out stream through the reception and the parse. The first input byte chooses
// which request byte, if any, the keypad refuses; the rest is the stream, then silence.
#include <cstdint>
#include <cstring>

#include "core/model/keymap.h"
#include "files/image.h"
#include "keymap_checks.h"
#include "link/readout.h"
#include "platform/ports/ports.h"
#include "platform/terminal/clock.h"

namespace {

class StreamingKeypad : public platform::PortBackend {
  public:
    void start(const uint8_t* stream, size_t size, int nak_at) {
        stream_ = stream;
        size_ = size;
        nak_at_ = nak_at;
        sent_ = 0;
        next_ = 0;
        answer_pending_ = streaming_ = false;
    }

    uint8_t in(uint16_t port) override {
        switch (port) {
            case platform::kPortStatus:
                return answer_pending_ || (streaming_ && next_ < size_) ? 0x01 : 0x00;
            case platform::kPortIrqMask:
                return irq_mask;
            case platform::kPortData:
                if (answer_pending_) {
                    answer_pending_ = false;
                    return answer_;
                }
                return streaming_ && next_ < size_ ? stream_[next_++] : 0;
            default:
                return 0;
        }
    }

    void out(uint16_t port, uint8_t value) override {
        if (port == platform::kPortIrqMask) irq_mask = value;
        if (port != platform::kPortData) return;
        fuzz::require(!streaming_);  // nothing is sent once the stream has begun
        bool nak = sent_ == nak_at_;
        answer_ = nak ? 0xFE : 0xFA;
        answer_pending_ = true;
        if (++sent_ == 2 && !nak) streaming_ = true;
    }

    uint8_t irq_mask = 0xB8;

  private:
    const uint8_t* stream_ = nullptr;
    size_t size_ = 0;
    size_t next_ = 0;
    int nak_at_ = -1;
    int sent_ = 0;
    uint8_t answer_ = 0;
    bool answer_pending_ = false;
    bool streaming_ = false;
};

StreamingKeypad keypad;
platform::VirtualClock virtual_clock;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    reset_keymap();
    platform::set_clock(&virtual_clock);
    LINK_PORT port = link_port(keypad);
    int nak_at = data[0] < 8 ? data[0] % 2 : -1;
    keypad.start(data + 1, size - 1, nak_at);

    static uint8_t buff[READOUT_BUFF_SIZE];
    memset(buff, 0xAA, sizeof buff);
    READOUT_RESULT result = load_pos_data(port, buff, NO_READOUT_PROGRESS);
    const READOUT_FAULT& fault = result.fault;
    READOUT_END status = result.end;
    // This keypad loses no bytes on the way, and a stream that stops short is silence after
    // what came.
    fuzz::require(status == READOUT_OK || status == READOUT_REFUSED || status == READOUT_SILENT ||
                  status == READOUT_DAMAGED);
    if (status == READOUT_SILENT) fuzz::require(result.received == static_cast<long>(size) + 1);
    fuzz::require(!(keypad.irq_mask & 0x02));
    fuzz::require(memchr(buff, MARK_END, sizeof buff) != nullptr);
    if (nak_at >= 0)
        fuzz::require(status == READOUT_REFUSED && result.answer == KBD_RESEND &&
                      buff[0] == MARK_END);
    // Nothing of a damaged stream is kept, and its fault names a byte that came and why: a
    // reason, or the bytes that came after an end marker.
    if (status == READOUT_DAMAGED)
        fuzz::require(buff[0] == MARK_END && fault.at >= 1 && fault.at <= static_cast<long>(size) &&
                      (fault.reason[0] != 0 || fault.trailing > 0));

    init_kb_map_table();
    parse_disk_buff(buff, sizeof buff, READOUT_SCAN_LIMIT, true, gKeymapSet);
    fuzz::check_keymap(gKeymapSet);
    fuzz::check_round_trip();
    // What a read-out accepts, the keypad can hold.
    for (int k = 0; k < KEY_NUMBERS; ++k)
        fuzz::require(key_of_number(k, gKeymapSet)->attr <= ASCII_CODE);
    return 0;
}
