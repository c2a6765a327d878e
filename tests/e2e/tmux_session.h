// SPDX-License-Identifier: GPL-3.0-or-later
// The built program in a detached tmux server of its own: keys go in with send-keys, the screen
// comes back with capture-pane, its colours read back as PC colour bytes.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace e2e {

// What a shell command prints on its standard output.
std::string run_command(const std::string& command);
// `text` in single quotes for the shell, whatever it holds.
std::string quote(const std::string& text);

// One cell of the pane as tmux shows it. Colours are ANSI numbers (0-15), -1 for the terminal's
// default.
struct PaneCell {
    std::string glyph;  // UTF-8
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool line_drawing = false;  // drawn from the terminal's line-drawing set (ACS)
};

struct ProgramRun {
    std::string term = "";  // TERM inside the pane; empty for the best one installed
    std::string locale = "C.UTF-8";
    int width = 80;
    int height = 25;
    std::string environment = "";  // more VAR=value words for the program's environment
    std::string arguments = "";    // more command-line words
    std::string shell_setup = "";  // commands the pane's shell runs first ("ulimit -f 8")
};

class TmuxSession {
  public:
    // Starts vrn718 (with a memory file and a state folder of its own, state/ in folder(): Alt+W's
    // backups go there) in a pane; when it ends the pane shows "EXIT=<status>".
    explicit TmuxSession(const ProgramRun& run = {});
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys in tmux's names: "Right", "M-x", "Escape", "a".
    void send_keys(std::initializer_list<const char*> keys);
    void resize(int width, int height);
    // Bytes written to the program as the terminal would send them (a mouse report, a paste).
    void send_bytes(const std::string& bytes);
    // A tmux format of the pane ("#{window_bell_flag}").
    std::string format(const std::string& text);

    std::string text();  // the pane's text, rows joined by newlines
    // `length` cells from (col, row), 1-based.
    std::string text_at(int col, int row, int length);
    std::vector<std::vector<PaneCell>> cells();  // [row-1][col-1]
    // The PC colour byte that shows like the cell: bright foreground from colours 8-15 or bold.
    uint8_t pc_attr_at(int col, int row);
    // The cursor's screen position, 1-based.
    std::pair<int, int> cursor();
    pid_t program_pid();
    // The session's own folder: its keypad's memory file, keypad.mem, and its state folder.
    const std::string& folder() const { return folder_; }

    // Polls `done` every few milliseconds; false if it has not come true within the deadline.
    bool wait_until(const std::function<bool()>& done, int timeout_ms = 3000);
    bool wait_for_text(const std::string& text, int timeout_ms = 3000);

  private:
    std::string tmux(const std::string& arguments);

    std::string socket_;
    std::string folder_;
};

// TERM for the pane: tmux's own description where it is installed, else screen's.
std::string best_term();

}  // namespace e2e
