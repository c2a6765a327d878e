// The program's front end: the console drawn in a terminal through ncursesw, and the terminal's
// keys read as the keys of a PC keyboard.
#pragma once

#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/frontend.h"

namespace platform {

// There is one at a time: it owns the terminal and the signals that end the program. SIGINT,
// SIGTERM and SIGHUP are noticed while the program waits for a key or shows the screen; the
// terminal is then given back and the program exits with 128 + the signal's number. A fatal
// signal gives the terminal back at once and then takes its usual course.
class TerminalFrontEnd : public FrontEnd {
  public:
    ~TerminalFrontEnd() override { stop(); }

    // Takes over the terminal; false, with `error` saying why, when there is none to take.
    bool start(std::string* error);
    // Gives the terminal back as it was before start().
    void stop();

    KeyEvent next_key() override;
    void present() override;
    void ring_bell() override;
    void speaker(int hz) override;

  private:
    void draw();
    void draw_cell(int row, int col, con::Cell cell);
    void draw_size_message();
    void show_cursor(int visibility);
    // The next code from the terminal (a byte or a curses KEY_ code); with `wait`, blocks until
    // there is one, else gives ERR when none has arrived.
    int read_code(bool wait);
    void wait_for_input();
    // Acts on the signals that arrived; true when the terminal changed size.
    bool take_signals();
    [[noreturn]] void end_by_signal(int sig);

    bool started_ = false;
    bool utf8_ = false;
    bool vt_speaker_ = false;  // a Linux virtual console: the PC speaker itself sounds
    int colours_ = 0;          // 16, 8, or 0 for a terminal that shows no colours
    bool glyph_fits_[256] = {};
    bool fits_ = true;         // the terminal has at least 80x25 cells
    bool sent_valid_ = false;  // false: the whole screen is sent again
    con::Cell sent_[con::kRows][con::kColumns] = {};
    int cursor_visibility_ = -1;
    std::deque<int> pending_;  // codes read ahead that belong to the next keys
};

}  // namespace platform
