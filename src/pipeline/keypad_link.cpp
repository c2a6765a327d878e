// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/keypad_link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/model/keymap.h"
#include "files/image.h"
#include "link/channel.h"
#include "link/program.h"
#include "link/readout.h"
#include "link/write_plan.h"
#include "pipeline/compare.h"
#include "pipeline/keymap_sets.h"
#include "platform/os/stop.h"
#include "platform/pc/keypad_protocol.h"
#include "platform/ports/ports.h"
#include "platform/ports/serio_ports.h"
#include "platform/terminal/clock.h"

namespace pipeline {
namespace {

unsigned key_codes_taken = 0;  // of the programming run under way

void note_key_codes(unsigned tmpcounter) {
    key_codes_taken = tmpcounter;
}

// Tells `progress` how far a phase got: the bytes sent while programming, the bytes received
// while reading out.
class ProgressPorts : public CountingPorts {
  public:
    ProgressPorts(platform::PortBackend& inner, const Tracking& tracking)
        : CountingPorts(inner), tracking_(tracking), start_us_(platform::clock().now_us()) {
        key_codes_taken = 0;
    }

    uint8_t in(uint16_t port) override {
        uint8_t value = CountingPorts::in(port);
        if (port == platform::kPortData && reading()) {
            ++received_;
            tell(received_, received_);
        }
        return value;
    }

    // A read-out's length shows at its end, where its estimate gives way to what came.
    void tell_ended() {
        ended_ = true;
        tracking_.total = received_;
        tell(received_, received_);
    }

  private:
    bool reading() const { return tracking_.phase != Phase::kWrite; }
    // A byte sent is told before its answer: the pace is that of the bytes before it.
    void on_sent() override {
        if (!reading()) tell(sent(), sent() - 1);
    }
    void tell(long done, long completed) {
        const Progress* progress = tracking_.progress;
        if (!progress || !progress->report || tracking_.total <= 0 || completed <= 0) return;
        long total = tracking_.total;
        ProgressStep step = {tracking_.phase, done, total, key_codes_taken, 0, 0};
        long most = reading() && !ended_ ? 99 : 100;
        step.percent = static_cast<int>(std::min(most, done * 100 / total));
        double elapsed_s = static_cast<double>(platform::clock().now_us() - start_us_) / 1e6;
        long left = std::max(0L, total - completed);
        step.seconds_left =
            std::lround(elapsed_s * static_cast<double>(left) / static_cast<double>(completed));
        progress->report(progress->context, step);
    }

    Tracking tracking_;
    int64_t start_us_;
    long received_ = 0;
    bool ended_ = false;
};

// Keeps the bytes the keypad sent since the last read-out request, to tell a keypad that never
// answered from one that broke off.
class ReceivedBytes : public ProgressPorts {
  public:
    using ProgressPorts::ProgressPorts;

    uint8_t in(uint16_t port) override {
        uint8_t value = ProgressPorts::in(port);
        if (port == platform::kPortData) received.push_back(value);
        return value;
    }
    void out(uint16_t port, uint8_t value) override {
        if (port == platform::kPortData && value == CMD_READ_DATA) received.clear();
        ProgressPorts::out(port, value);
    }

    std::vector<uint8_t> received;
};

// "the keypad on /dev/serio_raw0", or "the keypad" for the simulated one.
std::string the_keypad() {
    std::string device = platform::link_device();
    return device.empty() ? "the keypad" : "the keypad on " + device;
}

// Where the keypad's bytes went missing or came wrong: another program that reads the device
// takes some of them.
std::string other_readers_hint() {
    std::string others = platform::link_other_readers();
    if (others.empty()) return "";
    return "; " + others + " also " + (others.find(',') == std::string::npos ? "has " : "have ") +
           platform::link_device() + " open and may have taken bytes meant for this program";
}

std::string hex_byte(int byte) {
    char text[8];
    snprintf(text, sizeof text, "0x%02X", byte & 0xFF);
    return text;
}

// Why a read-out failed, from what the keypad sent: the answers to the two request bytes, then
// the transfer bytes of the stream.
std::string readout_failure(int status, const READOUT_FAULT& fault,
                            const std::vector<uint8_t>& received) {
    std::string failed = "reading " + the_keypad() + " failed: ";
    if (status == READOUT_DAMAGED || status == READOUT_DISAGREE)
        return failed + describe_readout_fault(status, fault) + other_readers_hint();
    if (status == READOUT_RESTARTED)
        return the_keypad() + " restarted (" + hex_byte(KBD_RESTART) +
               ") during the read-out: it was plugged in again or lost power; nothing was read";
    if (status == READOUT_BYTES_LOST)
        return failed + "bytes of the read-out were lost, twice in a row: the driver keeps " +
               std::to_string(platform::kSerioRawQueueBytes) +
               " bytes and "
               "drops what comes after, and this program was not scheduled in time to take "
               "them (a less loaded machine helps)";
    if (received.empty())
        return failed + "the keypad did not answer (is it plugged in?)" + other_readers_hint();
    for (size_t i = 0; i < received.size() && i < 2; ++i) {
        if (received[i] == KBD_ACK) continue;
        return failed + "the keypad refused the read-out request (answered " +
               hex_byte(received[i]) + ")";
    }
    if (received.size() < 2)
        return failed + "the keypad stopped answering the read-out request" + other_readers_hint();
    return failed + "the read-out broke off after " + std::to_string(received.size() - 2) +
           " bytes, before its end marker (the keypad fell silent)" + other_readers_hint();
}

// Runs `send` (a programming run of `total` bytes), telling `progress`; false, with `error`
// saying why, unless the keypad took every byte.
bool send_counted(const std::function<int(PROGRAM_OUTCOME*)>& send, long total,
                  const Progress& progress, std::string* error, bool* closing_refused) {
    platform::PortBackend& link = platform::port_backend();
    PROGRAM_OUTCOME outcome = {};
    int echo;
    long sent;
    {
        ProgressPorts counted(link, {&progress, Phase::kWrite, total});
        platform::set_port_backend(&counted);
        echo = send(&outcome);
        sent = counted.sent();
    }
    platform::set_port_backend(&link);
    if (closing_refused) *closing_refused = false;
    if (int sig = platform::stop_signal()) {
        *error = "programming was " + describe_stopped_programming(sig, sent, total);
        return false;
    }
    if (echo == KBD_ACK) return true;
    if (outcome.echo == KBD_ACK && platform::link_failure().empty()) {
        if (closing_refused) *closing_refused = true;
        *error = describe_closing_refusal(the_keypad().c_str(), outcome.closing_echo);
        return false;
    }
    char reason[256];
    if (describe_programming_failure(the_keypad().c_str(), echo, sent, total, reason,
                                     sizeof reason)) {
        *error = reason;
        return false;
    }
    *error = "programming failed: " + std::string(reason) + (echo < 0 ? other_readers_hint() : "");
    return false;
}

// The image a full write of the map leaves; false when the map does not fit.
bool image_of(const KeyMapSnapshot& map, KEYPAD_IMAGE* image) {
    std::unique_ptr<KEYMAP_SET> set = keymap_set_of(map);
    return make_keypad_image(*set, image);
}

}  // namespace

void CountingPorts::out(uint16_t port, uint8_t value) {
    inner_.out(port, value);
    if (port != platform::kPortData || !inner_.last_write_went_out()) return;  // not sent
    ++sent_;
    on_sent();
}

namespace {

// Why the keypad cannot hold the map, or "": the one check Alt+W makes too, the line of a text
// key map named where a key is at fault.
std::string refusal_of(const KeyMapSnapshot& map, const KEYMAP_SET& set) {
    KEYPAD_FIT fit = keypad_fit(set);
    if (fit.verdict == FIT_OK) return "";
    std::string why = "the keypad cannot hold the key map: " + describe_keypad_fit(fit);
    if (fit.verdict == FIT_UNSTORABLE_KIND && map.line[fit.cell])
        why += ", on line " + std::to_string(map.line[fit.cell]);
    return why;
}

// The map as the programming sequence sends it; null, and `error` set, when the keypad cannot
// hold it.
std::unique_ptr<KEYMAP_SET> set_for_keypad(const KeyMapSnapshot& map, std::string* error) {
    std::unique_ptr<KEYMAP_SET> set = keymap_set_of(map);
    std::string refusal = refusal_of(map, *set);
    if (refusal.empty()) return set;
    *error = refusal + "; nothing was sent";
    return nullptr;
}

}  // namespace

bool keypad_can_hold(const KeyMapSnapshot& map, std::string* reason) {
    *reason = refusal_of(map, *keymap_set_of(map));
    return reason->empty();
}

bool program_keypad(const KeyMapSnapshot& map, const Progress& progress, std::string* error,
                    bool* closing_refused) {
    std::unique_ptr<KEYMAP_SET> set = set_for_keypad(map, error);
    if (!set) return false;
    return send_counted(
        [&](PROGRAM_OUTCOME* outcome) { return send_keymap(*set, note_key_codes, outcome); },
        programming_length(*set), progress, error, closing_refused);
}

bool program_differences(const KeyMapSnapshot& held, const KeyMapSnapshot& map,
                         const Progress& progress, long* planned, long* whole, std::string* error,
                         bool* closing_refused) {
    std::unique_ptr<KEYMAP_SET> set = set_for_keypad(map, error);
    if (!set) return false;
    *whole = programming_length(*set);
    auto wanted = std::make_unique<KEYPAD_IMAGE>();
    auto before = std::make_unique<KEYPAD_IMAGE>();
    make_keypad_image(*set, wanted.get());
    // A map the keypad could not hold leaves nothing known: its image then stands for no
    // address, and every byte of the new map goes.
    if (!image_of(held, before.get())) memset(before->flags, 0, sizeof before->flags);
    auto plan = std::make_unique<WRITE_PLAN>();
    plan_write(*before, *wanted, plan.get());
    *planned = runs_length(plan->runs, plan->count);
    return send_counted(
        [&](PROGRAM_OUTCOME* outcome) {
            return send_runs(*wanted, plan->runs, plan->count, nullptr, outcome);
        },
        *planned, progress, error, closing_refused);
}

long readout_length(const KeyMapSnapshot& map) {
    uint8_t image[DISK_BUFF_SIZE];
    int length = sort_disk_buff(image, DISK_BUFF_SIZE, *keymap_set_of(as_read_back(map)));
    long stream = 2;  // the answers to the request
    for (int i = 0; i < length; ++i) stream += is_transfer_marker(image[i]) ? 1 : 2;
    return stream;
}

namespace {

// One read-out (`read_out` given the image buffer and its fault), turned into `map`, telling
// `tracking` of each byte received.
bool take_readout(const std::function<int(uint8_t*, READOUT_FAULT*)>& read_out, KeyMapSnapshot* map,
                  std::string* error, const Tracking& tracking, std::vector<uint8_t>* kept) {
    uint8_t image[READOUT_BUFF_SIZE];
    platform::PortBackend& link = platform::port_backend();
    ReceivedBytes counted(link, tracking);
    platform::set_port_backend(&counted);
    READOUT_FAULT fault = {};
    int status = read_out(image, &fault);
    platform::set_port_backend(&link);
    if (status == READOUT_OK) counted.tell_ended();
    if (status != READOUT_OK && platform::stop_signal()) {
        *error =
            "reading the keypad was stopped by " + platform::signal_name(platform::stop_signal());
        return false;
    }
    if (status != READOUT_OK) {
        std::string link_failure = platform::link_failure();
        *error = !link_failure.empty() ? link_failure + "; reading the keypad stopped"
                                       : readout_failure(status, fault, counted.received);
        return false;
    }
    *map = snapshot_from_image(image, READOUT_BUFF_SIZE, READOUT_SCAN_LIMIT, true);
    if (kept) kept->assign(image, image + READOUT_BUFF_SIZE);
    return true;
}

}  // namespace

bool read_keypad(KeyMapSnapshot* map, std::string* error, const Tracking& tracking,
                 std::vector<uint8_t>* image) {
    return take_readout(
        [](uint8_t* buff, READOUT_FAULT* fault) { return load_pos_data(buff, nullptr, fault); },
        map, error, tracking, image);
}

bool confirm_read(const std::vector<uint8_t>& first, KeyMapSnapshot* map, std::string* error) {
    return take_readout(
        [&](uint8_t* buff, READOUT_FAULT* fault) {
            return confirm_pos_data(first.data(), buff, fault);
        },
        map, error, {}, nullptr);
}

}  // namespace pipeline
