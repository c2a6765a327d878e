// SPDX-License-Identifier: GPL-3.0-or-later
// The keypad link through the serio back end, against the simulated keypad served on a pty and
// paced like a PS/2 line behind serio_raw (answers 1 ms after their byte, stream bytes 1 ms apart,
// the driver's queue of 63 bytes that drops the newest when full):
// - ms per exchange over a programming run, against the 5 ms pause + 1 ms answer of the floor;
// - a full read-out while the terminal stalls for 1 s: the bytes the driver's queue lost.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/backends.h"
#include "cli/options.h"
#include "core/model/keymap.h"
#include "link/program.h"
#include "link/readout.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/frontend.h"
#include "screen/windows.h"
#include "sim/keypad_image.h"
#include "support/pty_keypad.h"
#include "support/sim_keypad.h"

namespace {

constexpr PtyLine kPsLine = {.fault = {}, .hang_up_at = 0, .paced = true};

bool open_device(const PtyKeypad& keypad) {
    cli::Options options;
    options.device = keypad.device();
    std::string error = app::open_backends(options);
    if (!error.empty()) fprintf(stderr, "%s\n", error.c_str());
    return error.empty();
}

// A terminal that takes `stall_ms` to draw once, after the read-out has begun.
class StallingScreen : public platform::FrontEnd {
  public:
    explicit StallingScreen(int stall_ms) : stall_ms_(stall_ms) {}
    platform::KeyEvent next_key() override { return {}; }
    void present() override {
        if (++presents_ == 5) std::this_thread::sleep_for(std::chrono::milliseconds(stall_ms_));
    }
    void ring_bell() override {}
    void speaker(int) override {}

  private:
    int stall_ms_;
    int presents_ = 0;
};

// The same exchanges by the shortest client there is: pause 5 ms, write the byte, poll for its
// answer. What it measures above 6 ms is the pty and the peer's own lateness.
double ideal_client_ms(const PtyKeypad& keypad, int exchanges) {
    int fd = open(keypad.device().c_str(), O_RDWR | O_NOCTTY);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < exchanges; ++i) {
        platform::RealClock().sleep_us(5000);
        uint8_t byte = 0xEB - 0xEB * (i % 3 != 0);  // address commands with zero arguments
        if (write(fd, &byte, 1) != 1) break;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 3000) != 1 || read(fd, &byte, 1) != 1) break;
    }
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    close(fd);
    return ms / exchanges;
}

void bench_exchanges() {
    {
        PtyKeypad keypad(sim::new_keypad_memory(), kPsLine);
        double per = ideal_client_ms(keypad, 300);
        printf("an ideal client over the same pty keypad\n");
        printf("  ms per exchange      %.3f (ratio %.3f)\n", per, per / 6.0);
    }
    reset_keymap();
    PtyKeypad keypad(sim::new_keypad_memory(), kPsLine);
    if (!open_device(keypad)) return;
    LINK_PORT port = link_port(platform::port_backend());
    auto start = std::chrono::steady_clock::now();
    int echo = send_keymap(port, gKeymapSet, NO_PROGRAM_PROGRESS);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    app::close_backends();
    size_t exchanges = keypad.finish().size();
    double per = ms / static_cast<double>(exchanges);
    printf("programming an empty map over a pty keypad answering in 1 ms\n");
    printf("  last answer          0x%02X\n", echo & 0xFF);
    printf("  exchanges            %zu\n", exchanges);
    printf("  ms per exchange      %.3f\n", per);
    printf("  floor (5 ms + 1 ms)  6.000\n");
    printf("  ratio                %.3f\n", per / 6.0);
}

void bench_stalled_readout() {
    std::vector<KeypadKey> keys;
    for (int k = 0, left = KEYPAD_CONTENT_MEMORY; left > 0; ++k) {
        int length = left < MAX_CONTENT ? left : MAX_CONTENT;
        keys.push_back({k + 2, ASCII_CODE, std::vector<uint8_t>(static_cast<size_t>(length), 'a')});
        left -= length;
    }
    sim::Memory memory = programmed_memory(0x03, 0x0F, keys);
    std::vector<uint8_t> image = sim::keypad_image(memory);
    PtyKeypad keypad(memory, kPsLine);
    if (!open_device(keypad)) return;
    LINK_PORT port = link_port(platform::port_backend());
    reset_keymap();
    main_win_handler = create_main_window();
    status_bar_handler = create_status_bar();
    main_counter_handler = create_main_counter_bar();
    StallingScreen screen(1000);
    platform::set_frontend(&screen);
    static uint8_t buff[READOUT_BUFF_SIZE];
    auto start = std::chrono::steady_clock::now();
    READOUT_END status = load_pos_data(port, buff, NO_READOUT_PROGRESS).end;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    platform::set_frontend(nullptr);
    app::close_backends();
    keypad.finish();
    size_t same = 0;
    while (same < image.size() && buff[same] == image[same]) ++same;
    printf("full read-out (%zu transfer bytes, 1 ms apart), the terminal stalled 1 s\n",
           sim::transfer_encode(image).size());
    printf("  status               %d\n", status);
    printf("  time                 %.2f s\n", s);
    printf("  bytes lost           %ld\n", keypad.dropped());
    printf("  image intact         %s\n", same == image.size() ? "yes" : "no");
}

}  // namespace

int main() {
    bench_exchanges();
    bench_stalled_readout();
    return 0;
}
