// SPDX-License-Identifier: GPL-3.0-or-later
// The program's front end: the console drawn in a terminal through ncursesw, and the terminal's
// keys read as the keys of a PC keyboard.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/frontend.h"
#include "platform/terminal/terminal_keys.h"

namespace platform {

// The cursor as curses shows it (curs_set): hidden, the usual underline, or very visible, which is
// a block where the terminal has one.
enum class CursorVisibility : int { kNotSet = -1, kHidden = 0, kUnderline = 1, kBlock = 2 };

// There is one at a time: it owns the terminal, its size changes and the fatal signals. The stop
// signals (SIGINT, SIGTERM, SIGHUP) are platform::StopOnSignals', set up before start(): a run on
// the keypad link stops at its next byte, and every wait for a key from then on ends with a stop
// event (KeyEvent::stop), as it does when the terminal has gone (a stop by SIGHUP). The screen
// then ends and main gives the terminal back, reports and exits with 128 + the signal's number.
// A fatal signal gives the terminal back at once, the same way as stop(), and then takes its
// usual course.
class TerminalFrontEnd : public FrontEnd {
  public:
    ~TerminalFrontEnd() override { stop(); }

    // Mouse clicks are asked of the terminal unless this is turned off before start().
    void use_mouse(bool on) { mouse_wanted_ = on; }
    // Takes over the terminal; false, with `error` saying why, when there is none to take.
    bool start(std::string* error);
    // Gives the terminal back as it was before start().
    void stop();

    KeyEvent next_key() override;
    bool next_key_within(int ms, KeyEvent* key) override;
    void present() override;
    void ring_bell() override;
    void speaker(int hz) override;

  private:
    void draw();
    void draw_cell(int row, int col, con::Cell cell);
    void draw_size_message();
    void show_cursor(CursorVisibility visibility);
    // The next key; with `timeout_ms` not -1 false when none has come by then.
    bool take_key(int timeout_ms, KeyEvent* key);
    // Reads what the terminal has sent into input_; with `timeout_ms` -1 waits until something
    // comes or the program is asked to end.
    enum class Input { kBytes, kNothing, kStop };
    Input read_input(int timeout_ms);
    // A click twice on one cell in quick succession is a double click.
    KeyEvent with_double_click(KeyEvent click);
    // Acts on the size changes that arrived; true when the terminal changed size.
    bool take_signals();

    enum class Look { kColours16, kColours8, kMonochrome, kNoColor };

    bool started_ = false;
    bool utf8_ = false;
    bool vt_speaker_ = false;  // a Linux virtual console: the PC speaker itself sounds
    bool mouse_wanted_ = true;
    bool reports_on_ = false;        // paste reports asked of the terminal, and mouse reports ...
    bool mouse_on_ = false;          // ... unless it holds Esc back while it reports the mouse
    bool ascii_only_ = false;        // nothing but ASCII and the terminal's line drawing is shown
    bool alternate_screen_ = false;  // the terminal keeps the shell's screen while we run
    Look look_ = Look::kMonochrome;
    bool glyph_fits_[256] = {};
    bool fits_ = true;         // the terminal has at least 80x24 cells
    int first_row_ = 0;        // 1 in a terminal of 24 rows: the title row is left out
    bool sent_valid_ = false;  // false: the whole screen is sent again
    con::Cell sent_[con::kRows][con::kColumns] = {};
    CursorVisibility cursor_visibility_ = CursorVisibility::kNotSet;
    int esc_delay_ms_ = 25;
    std::unique_ptr<KeyDecoder> decoder_;
    std::vector<uint8_t> input_;  // bytes read ahead that belong to the next keys
    KeyEvent last_click_ = {};
    std::chrono::steady_clock::time_point last_click_time_;
};

}  // namespace platform
