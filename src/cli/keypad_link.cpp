/*
 * Programs a key map into the keypad and reads one back by way of the shared key grid and the
 * global port backend. For each transfer a wrapper takes the backend's place, passes the calls on
 * and notes the bytes sent or received; the error messages are worded from those notes. The real
 * backend has to be put back after every transfer, since the wrappers are local objects. Both
 * directions overwrite the grid, so nothing in it survives a call.
 */
#include "cli/keypad_link.h"

#include <cstdio>
#include <vector>

#include "cli/map_files.h"
#include "core/keymap.h"
#include "files/image.h"
#include "link/channel.h"
#include "link/program.h"
#include "link/readout.h"
#include "platform/clock.h"
#include "platform/ports.h"

namespace cli {
namespace {

// Draws a bar on standard error as the bytes go to the keypad.
class ProgressPorts : public CountingPorts {
  public:
    ProgressPorts(platform::PortBackend& inner, long total, bool show)
        : CountingPorts(inner), total_(total), show_(show), start_us_(platform::clock().now_us()) {}
    ~ProgressPorts() override {
        // Ends the bar's line, so that later messages start on a fresh one; if no bar was drawn,
        // no blank line appears.
        if (show_ && drawn_) fputc('\n', stderr);
    }

  private:
    void on_sent() override {
        if (show_) draw();
    }
    void draw() {
        int64_t now = platform::clock().now_us();
        // Redraws at most ten times a second, except that the last byte is drawn regardless, so
        // the bar ends full.
        if (sent() != total_ && now - last_draw_us_ < 100000) return;
        last_draw_us_ = now;
        drawn_ = true;
        constexpr int kWidth = 30;
        // Capped at the total, so that filled stays within kWidth and the padding below is not
        // negative.
        long done = sent() < total_ ? sent() : total_;
        int filled = static_cast<int>(done * kWidth / total_);
        // Assumes the speed so far will hold: after 10 s with 100 of 400 bytes sent, 10 * 300 /
        // 100 gives 30 s left. The divisor is at least 1, because a byte is counted before on_sent
        // is called.
        double left_s = static_cast<double>(now - start_us_) / 1e6 *
                        static_cast<double>(total_ - done) / static_cast<double>(done);
        fprintf(stderr, "\rwriting [%.*s%*s] %5ld/%ld bytes, %3.0f s left", filled,
                "##############################", kWidth - filled, "", done, total_, left_s);
        fflush(stderr);
    }

    long total_;
    bool show_;
    int64_t start_us_;
    int64_t last_draw_us_ = 0;
    bool drawn_ = false;
};

// What the keypad's memory must hold for the contents, as the load counts it: one byte per
// content byte, for every key number.
int total_content_length() {
    int total = 0;
    // The loop runs over key numbers, not cells, so a cell reached by several numbers counts once
    // for each.
    for (int k = 0; k < KEY_NUMBERS; ++k) total += content_length(*key_of_number(k));
    return total;
}

// Keeps the bytes the keypad sent, to tell a keypad that never answered from one that broke off.
class ReceivedBytes : public platform::PortBackend {
  public:
    explicit ReceivedBytes(platform::PortBackend& inner) : inner_(inner) {}

    uint8_t in(uint16_t port) override {
        uint8_t value = inner_.in(port);
        // Reads of other ports are passed on but not kept, as only the data port carries the
        // keypad's answers.
        if (port == platform::kPortData) received.push_back(value);
        return value;
    }
    void out(uint16_t port, uint8_t value) override { inner_.out(port, value); }
    bool wait_byte(int ms) override { return inner_.wait_byte(ms); }
    std::string failure() const override { return inner_.failure(); }

    std::vector<uint8_t> received;

  private:
    platform::PortBackend& inner_;
};

// Why a read-out failed, from what the keypad sent: the answers to the two request bytes, then
// the transfer bytes of the stream.
std::string readout_failure(const std::vector<uint8_t>& received) {
    if (received.empty())
        return "reading the keypad failed: the keypad did not answer (is it plugged in?)";
    // Only the first two bytes answer the request; later ones are data and may have any value.
    for (size_t i = 0; i < received.size() && i < 2; ++i) {
        if (received[i] == KBD_ACK) continue;
        char answer[8];
        snprintf(answer, sizeof answer, "0x%02X", received[i]);
        return std::string(
                   "reading the keypad failed: the keypad refused the read-out request "
                   "(answered ") +
               answer + ")";
    }
    if (received.size() < 2)
        return "reading the keypad failed: the keypad stopped answering the read-out request";
    // Here at least two bytes have arrived, so the subtraction cannot wrap: 12 received means 10
    // of the stream.
    return "reading the keypad failed: the read-out broke off after " +
           std::to_string(received.size() - 2) +
           " bytes, before its end marker (the keypad fell silent)";
}

}  // namespace

void CountingPorts::out(uint16_t port, uint8_t value) {
    inner_.out(port, value);
    // The failure is asked for after the write, so a byte the link could not take is left out of
    // the count given in the error messages.
    if (port != platform::kPortData || !inner_.failure().empty()) return;  // not sent
    ++sent_;
    on_sent();
}

// Leaves the map in the grid, as the programming sequence sends it.
bool keypad_can_hold(const KeyMapSnapshot& map, std::string* error) {
    start_empty_keymap();
    apply_snapshot(map, &gKeymapSet);
    left_memory_value = static_cast<int16_t>(max_memory_value - total_content_length());
    // A map that uses the memory exactly leaves 0 and passes.
    if (left_memory_value < 0) {
        *error = "the key map does not fit the keypad: keyboard memory left " +
                 std::to_string(left_memory_value) + "; nothing was sent";
        return false;
    }
    if (!keymap_fits_keypad()) {
        *error =
            "the key map exceeds the keypad's memory (the spare cell's content is stored "
            "once for each of its 62 key numbers); nothing was sent";
        return false;
    }
    return true;
}

bool program_keypad(const KeyMapSnapshot& map, bool show_progress, std::string* error) {
    // More than a check: it also fills the grid that send_keymap sends from, so it cannot be
    // skipped even for a map known to fit.
    if (!keypad_can_hold(map, error)) return false;
    platform::PortBackend& link = platform::port_backend();
    int echo;
    long sent;
    {
        // The inner block ends the wrapper's life before any message is made, which closes the
        // bar's line; echo and sent are declared outside to outlast it.
        ProgressPorts progress(link, programming_length(), show_progress);
        platform::set_port_backend(&progress);
        echo = send_keymap(nullptr);
        sent = progress.sent();
    }
    // Must come before any further use of the ports, as the wrapper that was set is already gone.
    platform::set_port_backend(&link);
    if (echo == KBD_ACK) return true;
    std::string link_failure = platform::link_failure();
    // A failure of the link itself is reported first, since it explains a missing answer better
    // than the echo does.
    if (!link_failure.empty()) {
        *error = link_failure + "; programming stopped after " + std::to_string(sent) + " of " +
                 std::to_string(programming_length()) + " bytes";
        return false;
    }
    char answer[8];
    // A negative echo stands for no answer; the hex text is then made but not used.
    snprintf(answer, sizeof answer, "0x%02X", echo);
    *error = "programming failed: the keypad " +
             (echo < 0 ? std::string("did not answer") : std::string("answered ") + answer) + " (" +
             std::to_string(sent) + " of " + std::to_string(programming_length()) + " bytes sent)";
    return false;
}

bool read_keypad(KeyMapSnapshot* map, std::string* error) {
    uint8_t image[READOUT_BUFF_SIZE];
    start_empty_keymap();
    platform::PortBackend& link = platform::port_backend();
    ReceivedBytes counted(link);
    platform::set_port_backend(&counted);
    int status = load_pos_data(image);
    // Put back before the status is looked at, so that both the failing and the successful return
    // leave the real backend in place.
    platform::set_port_backend(&link);
    // On failure the caller's map is left untouched, and the kept bytes tell how far the read-out
    // came.
    if (status != 0) {
        std::string link_failure = platform::link_failure();
        *error = !link_failure.empty() ? link_failure + "; reading the keypad stopped"
                                       : readout_failure(counted.received);
        return false;
    }
    *map = snapshot_from_image(image, READOUT_BUFF_SIZE, READOUT_SCAN_LIMIT, true);
    return true;
}

}  // namespace cli
