// SPDX-License-Identifier: GPL-3.0-or-later
// The built program in a real X terminal emulator on an X server of the test's own (Xvfb), with
// key presses made by xdotool, so that the emulator encodes them itself. The emulator, and a
// multiplexer in it, run with a HOME of their own (a temporary folder), so that nothing they
// write lands in the user's. The program runs under
// script(1), which passes the bytes on unchanged and logs both ways: the log of what came in
// shows that a key has arrived, the log of what went out shows the program's answer (text, a
// bell) and what it left the terminal with.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// An Xvfb on a display number nobody uses.
class XServer {
  public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Empty when the server runs; otherwise why the tests cannot.
    const std::string& missing() const { return missing_; }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
    std::string missing_;
};

// The options that make an emulator's window `columns` x `rows` characters.
using SizeOptions = std::vector<std::string> (*)(int columns, int rows);

struct Emulator {
    const char* name;                // also the program to run
    const char* window_class;        // as xdotool's --class finds it
    SizeOptions size;                // the program comes after them, behind -e
    std::vector<std::string> extra;  // more options before the size
    // With Num Lock on the keypad arrives as the characters it types, application keypad or not,
    // so that nothing tells it from the main keyboard.
    bool keypad_as_text = false;
    // Its keypad sends its own sequences only with Num Lock off (urxvt).
    bool keypad_with_num_lock_off = false;
    // It runs on a D-Bus session bus (xfce4-terminal, konsole): one of its own, ended with it.
    bool session_bus = false;
};

// A terminal multiplexer between the emulator and the program, with its defaults.
enum class Multiplexer { kNone, kTmux, kScreen };

struct XRun {
    Emulator emulator;
    int width = 80;
    int height = 25;
    std::string term;  // TERM for the program; empty for the emulator's own
    Multiplexer multiplexer = Multiplexer::kNone;
};

class XTerminal {
  public:
    XTerminal(const XServer& server, const XRun& run);
    ~XTerminal();
    XTerminal(const XTerminal&) = delete;
    XTerminal& operator=(const XTerminal&) = delete;

    // Whether the window came up and has the keyboard focus.
    bool ready() const { return ready_; }

    // Presses a key (xdotool's names: "alt+n", "KP_Subtract") and waits until the emulator has
    // passed bytes on for it and the program has written since (up to `answer_ms`).
    void press(const std::string& key, int answer_ms = 3000);
    // A key the emulator keeps for itself (st's Ctrl+Shift+Num_Lock): nothing to wait for.
    void press_for_the_emulator(const std::string& key);
    // Turns the X server's Num Lock on or off (the keyboard's, for every window); false when
    // its state cannot be read (xset).
    bool set_num_lock(bool on);

    // Everything the program has written so far.
    std::string output() const;
    std::string input() const;
    // TERM as the program had it.
    std::string term() const;
    // What the emulator itself said on its standard output and error.
    std::string emulator_log() const;
    // Bells the program has rung.
    int bells() const;
    // The colours of the window's pixels (0xRRGGBB, row by row) and its width, as xwd reads them;
    // empty where it cannot.
    std::vector<uint32_t> pixels(int* width) const;

    // Waits until `text` shows in what the program wrote from byte `from` on.
    bool wait_for_output(const std::string& text, size_t from, int timeout_ms = 8000) const;
    // Waits for the program to end; its exit status, or -1.
    int wait_for_exit(int timeout_ms);

    const std::string& folder() const { return folder_; }
    std::string memory_file() const { return folder_ + "/keypad.mem"; }

  private:
    const XServer& server_;
    std::string folder_;
    std::string multiplexer_stop_;
    std::string window_;  // the command that ends a multiplexer left running
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The line of `key` in the text form of what the simulated keypad with memory file `memory`
// holds.
std::string keypad_line(const std::string& memory, const std::string& key);

// The X key codes of the keypad's keys (the server's usual keymap), which xdotool presses as they
// are, whatever Num Lock says; by their key names xdotool would press Num Lock around them.
constexpr char kKeypad1[] = "87";
constexpr char kKeypadEnter[] = "104";
constexpr char kKeypadPlus[] = "86";
constexpr char kKeypadMinus[] = "82";
constexpr char kKeypadStar[] = "63";
constexpr char kKeypadSlash[] = "106";

// Runs `done` every few milliseconds until it is true or `timeout_ms` has passed.
bool poll_until(const std::function<bool()>& done, int timeout_ms);

}  // namespace e2e
