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
#include "link/program.h"
#include "link/readout.h"
#include "link/write_plan.h"
#include "pipeline/compare.h"
#include "pipeline/keymap_sets.h"
#include "platform/os/stop.h"
#include "platform/pc/keypad_protocol.h"
#include "platform/ports/serio_ports.h"
#include "platform/terminal/clock.h"

namespace pipeline {
namespace {

// Tells a phase's progress how far it got: the bytes sent while programming, the bytes received
// while reading out. It watches the port for the phase.
struct PhaseMeter {
    Tracking tracking;
    int64_t start_us;
    long sent = 0;      // in this phase
    long received = 0;  // in this phase
    unsigned key_codes = 0;
    bool ended = false;
};

bool reading(const PhaseMeter& meter) {
    return meter.tracking.phase != Phase::kWrite;
}

void tell(PhaseMeter* meter, long done, long completed) {
    const Progress* progress = meter->tracking.progress;
    if (!progress || !progress->report || meter->tracking.total <= 0 || completed <= 0) return;
    long total = meter->tracking.total;
    ProgressStep step = {meter->tracking.phase, done, total, meter->key_codes, 0, 0};
    long most = reading(*meter) && !meter->ended ? 99 : 100;
    step.percent = static_cast<int>(std::min(most, done * 100 / total));
    double elapsed_s = static_cast<double>(platform::clock().now_us() - meter->start_us) / 1e6;
    long left = std::max(0L, total - completed);
    step.seconds_left =
        std::lround(elapsed_s * static_cast<double>(left) / static_cast<double>(completed));
    progress->report(progress->context, step);
}

// A byte sent is told before its answer: the pace is that of the bytes before it.
void meter_byte(void* context, LINK_DIRECTION direction) {
    auto* meter = static_cast<PhaseMeter*>(context);
    if (direction == BYTE_SENT && !reading(*meter)) {
        ++meter->sent;
        tell(meter, meter->sent, meter->sent - 1);
    } else if (direction == BYTE_RECEIVED && reading(*meter)) {
        ++meter->received;
        tell(meter, meter->received, meter->received);
    }
}

void note_key_codes(void* context, unsigned tmpcounter) {
    static_cast<PhaseMeter*>(context)->key_codes = tmpcounter;
}

// A read-out's length shows at its end, where its estimate gives way to what came.
void tell_ended(PhaseMeter* meter) {
    meter->ended = true;
    meter->tracking.total = meter->received;
    tell(meter, meter->received, meter->received);
}

// Watches `port` with `meter` while it lives.
class MeteredPort {
  public:
    MeteredPort(LINK_PORT& port, const Tracking& tracking)
        : port_(port), meter_{.tracking = tracking, .start_us = platform::clock().now_us()} {
        port_.watch = {meter_byte, &meter_};
    }
    ~MeteredPort() { port_.watch = NO_WATCH; }
    MeteredPort(const MeteredPort&) = delete;
    MeteredPort& operator=(const MeteredPort&) = delete;
    PhaseMeter& meter() { return meter_; }

  private:
    LINK_PORT& port_;
    PhaseMeter meter_;
};

// "the keypad on /dev/serio_raw0", or "the keypad" for the simulated one.
std::string the_keypad(const LINK_PORT& port) {
    std::string device = port.backend->device();
    return device.empty() ? "the keypad" : "the keypad on " + device;
}

// Where the keypad's bytes went missing or came wrong: another program that reads the device
// takes some of them.
std::string other_readers_hint(const LINK_PORT& port) {
    std::string others = port.backend->other_readers();
    if (others.empty()) return "";
    return "; " + others + " also " + (others.find(',') == std::string::npos ? "has " : "have ") +
           port.backend->device() + " open and may have taken bytes meant for this program";
}

std::string hex_byte(int byte) {
    char text[8];
    snprintf(text, sizeof text, "0x%02X", byte & 0xFF);
    return text;
}

// Why a read-out failed.
std::string readout_failure(const LINK_PORT& port, const READOUT_RESULT& result) {
    std::string failed = "reading " + the_keypad(port) + " failed: ";
    switch (result.end) {
        case READOUT_OK:
            return "";
        case READOUT_DAMAGED:
        case READOUT_DISAGREE:
            return failed + describe_readout_fault(result) + other_readers_hint(port);
        case READOUT_RESTARTED:
            return the_keypad(port) + " restarted (" + hex_byte(KBD_RESTART) +
                   ") during the read-out: it was plugged in again or lost power; nothing was "
                   "read";
        case READOUT_BYTES_LOST:
            return failed + "bytes of the read-out were lost, twice in a row: the driver keeps " +
                   std::to_string(platform::kSerioRawQueueBytes) +
                   " bytes and "
                   "drops what comes after, and this program was not scheduled in time to take "
                   "them (a less loaded machine helps)";
        case READOUT_STOPPED:
            return "reading the keypad was stopped by " +
                   platform::signal_name(platform::stop_signal());
        case READOUT_LINK_FAILED:
            return port.backend->failure() + "; reading the keypad stopped";
        case READOUT_REFUSED:
            return failed + "the keypad refused the read-out request (answered " +
                   hex_byte(result.answer) + ")";
        case READOUT_SILENT:
            break;
    }
    if (result.received == 0)
        return failed + "the keypad did not answer (is it plugged in?)" + other_readers_hint(port);
    if (result.received < 2)
        return failed + "the keypad stopped answering the read-out request" +
               other_readers_hint(port);
    return failed + "the read-out broke off after " + std::to_string(result.received - 2) +
           " bytes, before its end marker (the keypad fell silent)" + other_readers_hint(port);
}

// Runs `send` (a programming run of `total` bytes on `port`, given the progress of its key codes),
// telling `progress`; false, with `error` saying why, unless the keypad took every byte.
bool send_counted(LINK_PORT& port,
                  const std::function<int(const PROGRAM_PROGRESS&, PROGRAM_OUTCOME*)>& send,
                  long total, const Progress& progress, std::string* error, bool* closing_refused) {
    PROGRAM_OUTCOME outcome = {};
    int echo;
    long sent;
    {
        MeteredPort metered(port, {&progress, Phase::kWrite, total});
        echo = send({note_key_codes, &metered.meter()}, &outcome);
        sent = metered.meter().sent;
    }
    if (closing_refused) *closing_refused = false;
    if (int sig = platform::stop_signal()) {
        *error = "programming was " + describe_stopped_programming(sig, sent, total);
        return false;
    }
    if (echo == KBD_ACK) return true;
    if (outcome.echo == KBD_ACK && port.backend->failure().empty()) {
        if (closing_refused) *closing_refused = true;
        *error = describe_closing_refusal(the_keypad(port).c_str(), outcome.closing_echo);
        return false;
    }
    char reason[256];
    if (describe_programming_failure(port, the_keypad(port).c_str(), echo, sent, total, reason,
                                     sizeof reason)) {
        *error = reason;
        return false;
    }
    *error =
        "programming failed: " + std::string(reason) + (echo < 0 ? other_readers_hint(port) : "");
    return false;
}

// The image a full write of the map leaves; false when the map does not fit.
bool image_of(const KeyMapSnapshot& map, KEYPAD_IMAGE* image) {
    std::unique_ptr<KEYMAP_SET> set = keymap_set_of(map);
    return make_keypad_image(*set, image);
}

}  // namespace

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

bool program_keypad(LINK_PORT& port, const KeyMapSnapshot& map, const Progress& progress,
                    std::string* error, bool* closing_refused) {
    std::unique_ptr<KEYMAP_SET> set = set_for_keypad(map, error);
    if (!set) return false;
    return send_counted(
        port,
        [&](const PROGRAM_PROGRESS& key_codes, PROGRAM_OUTCOME* outcome) {
            return send_keymap(port, *set, key_codes, outcome);
        },
        programming_length(*set), progress, error, closing_refused);
}

bool program_differences(LINK_PORT& port, const KeyMapSnapshot& held, const KeyMapSnapshot& map,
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
        port,
        [&](const PROGRAM_PROGRESS& key_codes, PROGRAM_OUTCOME* outcome) {
            return send_runs(port, *wanted, plan->runs, plan->count, key_codes, outcome);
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

// One read-out (`read_out` given the image buffer), turned into `map`, telling `tracking` of
// each byte received.
bool take_readout(LINK_PORT& port, const std::function<READOUT_RESULT(uint8_t*)>& read_out,
                  KeyMapSnapshot* map, std::string* error, const Tracking& tracking,
                  std::vector<uint8_t>* kept) {
    uint8_t image[READOUT_BUFF_SIZE];
    MeteredPort metered(port, tracking);
    READOUT_RESULT result = read_out(image);
    if (result.end != READOUT_OK) {
        *error = readout_failure(port, result);
        return false;
    }
    tell_ended(&metered.meter());
    *map = snapshot_from_image(image, READOUT_BUFF_SIZE, READOUT_SCAN_LIMIT, true);
    if (kept) kept->assign(image, image + READOUT_BUFF_SIZE);
    return true;
}

}  // namespace

bool read_keypad(LINK_PORT& port, KeyMapSnapshot* map, std::string* error, const Tracking& tracking,
                 std::vector<uint8_t>* image) {
    return take_readout(
        port, [&](uint8_t* buff) { return load_pos_data(port, buff, NO_READOUT_PROGRESS); }, map,
        error, tracking, image);
}

bool confirm_read(LINK_PORT& port, const std::vector<uint8_t>& first, KeyMapSnapshot* map,
                  std::string* error) {
    return take_readout(
        port, [&](uint8_t* buff) { return confirm_pos_data(port, first.data(), buff); }, map, error,
        {}, nullptr);
}

}  // namespace pipeline
