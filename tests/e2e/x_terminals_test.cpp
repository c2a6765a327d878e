// SPDX-License-Identifier: GPL-3.0-or-later
// The program in the X terminal emulators that users have, each with its own key encoding, at
// 80x25 and 80x24: the Alt commands, Alt with an arrow (a beep, no move), the keypad's operators
// typed and captured raw, and what the terminal is left with under TERM=vt100, whose terminfo
// strings carry padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_session.h"
#include "e2e/x_terminal.h"

namespace {

using e2e::Emulator;
using e2e::keypad_line;
using e2e::Multiplexer;
using e2e::XRun;
using e2e::XServer;
using e2e::XTerminal;

std::string columns_by_rows(int columns, int rows) {
    return std::to_string(columns) + "x" + std::to_string(rows);
}
std::vector<std::string> x_geometry(int columns, int rows) {
    return {"-geometry", columns_by_rows(columns, rows)};
}
std::vector<std::string> st_geometry(int columns, int rows) {
    return {"-g", columns_by_rows(columns, rows)};
}
std::vector<std::string> alacritty_size(int columns, int rows) {
    return {"-o", "window.dimensions.columns=" + std::to_string(columns), "-o",
            "window.dimensions.lines=" + std::to_string(rows)};
}
std::vector<std::string> kitty_size(int columns, int rows) {
    return {"-o", "remember_window_size=no",
            "-o", "initial_window_width=" + std::to_string(columns) + "c",
            "-o", "initial_window_height=" + std::to_string(rows) + "c"};
}

std::vector<std::string> xfce_geometry(int columns, int rows) {
    return {"--geometry=" + columns_by_rows(columns, rows)};
}
std::vector<std::string> konsole_size(int columns, int rows) {
    return {"-p", "TerminalColumns=" + std::to_string(columns), "-p",
            "TerminalRows=" + std::to_string(rows)};
}

const Emulator kXterm = {"xterm", "xterm", x_geometry, {}};
const Emulator kXtermMetaSendsEscape = {
    "xterm", "xterm", x_geometry, {"-xrm", "XTerm*metaSendsEscape: true"}};
const Emulator kUrxvt = {"urxvt", "URxvt", x_geometry, {}, false, true};
const Emulator kSt = {"st", "st", st_geometry, {}};
const Emulator kPterm = {"pterm", "pterm", x_geometry, {}};
// Both draw with OpenGL, which Mesa's software renderer gives them under Xvfb; kitty is run
// without its own configuration file. Neither sends the application keypad's sequences for the
// operators (kitty would only in its own protocol's mode that reports every key as a sequence).
const Emulator kAlacritty = {"alacritty", "Alacritty", alacritty_size, {}, true};
const Emulator kKitty = {"kitty", "kitty", kitty_size, {"--config", "NONE"}, true};
// Each on a session bus of its own: xfce4-terminal as a window of its own process
// (--disable-server), konsole in the foreground (--nofork).
const Emulator kXfce4Terminal = {
    "xfce4-terminal", "Xfce4-terminal", xfce_geometry, {"--disable-server"}, true, false, true};
const Emulator kKonsole = {"konsole", "konsole", konsole_size, {"--nofork"}, true, false, true};

// How a person types Alt with a letter there: Alt+letter, or Esc and then the letter at a
// person's pace where the emulator keeps Alt with that letter for itself (its menu bar).
struct Person {
    XTerminal& terminal;
    std::string letters_taken;
    void alt(char letter) const {
        if (letters_taken.find(letter) == std::string::npos) {
            terminal.press(std::string("alt+") + letter);
            return;
        }
        terminal.press("Escape", 400);
        terminal.press(std::string(1, letter));
    }
};

// Alt+W, Y, writes the keypad; Alt+X ends the program (Y where it asks first).
void write_the_keypad_and_quit(XTerminal& terminal, const Person& person) {
    size_t mark = terminal.output().size();
    person.alt('w');
    ASSERT_TRUE(terminal.wait_for_output("Y/N", mark)) << "Alt+W asked nothing";
    terminal.press("y");
    ASSERT_TRUE(terminal.wait_for_output("OK!", mark)) << "the keypad was not written";
    terminal.press("space");
    person.alt('x');
    int status = terminal.wait_for_exit(3000);
    if (status < 0) {  // a question before the end
        terminal.press("y");
        status = terminal.wait_for_exit(10000);
    }
    EXPECT_EQ(status, 0) << "Alt+X did not end the program";
}

// What the users met: in the navigator Alt+Right beeps and A0 stays current, Alt+A opens
// its ASCII editor, where Alt+Left does not move the cursor and the keypad's + - * / Enter type as
// themselves; Alt+N on B0 captures keypad - / * raw; Alt+W writes the keypad, Alt+X ends.
void check_the_keys(const XServer& server, const XRun& run) {
    XTerminal terminal(server, run);
    ASSERT_TRUE(terminal.ready()) << run.emulator.name << ": no window with the focus\n"
                                  << terminal.emulator_log();
    ASSERT_TRUE(terminal.wait_for_output("Keyboard", 0, 15000)) << "the program did not start:\n"
                                                                << terminal.output();
    // st sends its keypad as plain characters until its own Num Lock mode is turned off; the
    // key that does it also switches the keyboard's Num Lock, turned on again below.
    if (std::string(run.emulator.name) == "st")
        terminal.press_for_the_emulator("ctrl+shift+Num_Lock");
    ASSERT_TRUE(terminal.set_num_lock(!run.emulator.keypad_with_num_lock_off)) << "no xset";

    // A lone Alt first: an emulator may take the modifiers of its very first key press from a
    // keyboard state it has not been told yet. The terminal sends nothing for it.
    terminal.press_for_the_emulator("alt");
    int bells = terminal.bells();
    size_t typed = terminal.input().size();
    terminal.press("alt+Right");
    EXPECT_TRUE(e2e::poll_until([&] { return terminal.bells() > bells; }, 3000))
        << "Alt+Right in the navigator did not beep; the emulator sent "
        << testing::PrintToString(terminal.input().substr(typed));

    size_t mark = terminal.output().size();
    terminal.press("alt+a");
    ASSERT_TRUE(terminal.wait_for_output("ASCII", mark)) << "Alt+A opened no editor";
    terminal.press("a");
    terminal.press("b");
    terminal.press("alt+Left", 300);  // the editor takes no Alt+arrow: no answer to wait for
    for (const char* key : {"c", e2e::kKeypadPlus, e2e::kKeypadMinus, e2e::kKeypadStar,
                            e2e::kKeypadSlash, e2e::kKeypadEnter})
        terminal.press(key);
    mark = terminal.output().size();
    terminal.press("alt+a");
    ASSERT_TRUE(terminal.wait_for_output("quit", mark)) << "Alt+A did not end the editor";

    terminal.press("Right");
    mark = terminal.output().size();
    terminal.press("alt+n");
    ASSERT_TRUE(terminal.wait_for_output("scan", mark)) << "Alt+N opened no editor";
    for (const char* key :
         {e2e::kKeypadMinus, e2e::kKeypadSlash, e2e::kKeypadStar, e2e::kKeypad1}) {
        // The capture starts once Esc has been read alone (the cursor turns into a block); a key
        // within the Esc time-out would make one Alt key with it.
        terminal.press("Escape", 1000);
        terminal.press(key);
    }
    mark = terminal.output().size();
    terminal.press("alt+n");
    ASSERT_TRUE(terminal.wait_for_output("quit", mark)) << "Alt+N did not end the editor";

    write_the_keypad_and_quit(terminal, Person{terminal, ""});

    EXPECT_EQ(keypad_line(terminal.memory_file(), "A0"), "A0 ascii \"abc+-*/\\r\"");
    // Where the keypad's operators come as characters, a capture takes them for the main
    // keyboard's keys that type them: - and /, and for * the Shift it is typed with.
    EXPECT_EQ(keypad_line(terminal.memory_file(), "B0"),
              run.emulator.keypad_as_text ? "B0 scan 4E 4A 12 16  # (-) (/) LSH (1)"
                                          : "B0 scan 7B E0 4A 7C 69  # (-) 0E0 (/) (*) END");

    std::string output = terminal.output();
    EXPECT_EQ(output.find("$<"), std::string::npos) << "terminfo padding was written as text";
    // Alt as Esc was asked for and the terminal's own setting put back at the end.
    EXPECT_NE(output.find("\033[?1036s\033[?1036h"), std::string::npos);
    EXPECT_NE(output.rfind("\033[?1036r"), std::string::npos);
    // Where the terminal sets the cursor's shape (terminfo's Ss), the program shows the PC's
    // underline from its first screen on, a block while a capture waits, and gives the terminal
    // its own shape back (Se) at the end.
    std::string tput = "tput -T " + e2e::quote(terminal.term());
    std::string underline = e2e::run_command(tput + " Ss 3 2>/dev/null");
    if (!underline.empty()) {
        std::string block = e2e::run_command(tput + " Ss 1"), back = e2e::run_command(tput + " Se");
        size_t first_underline = output.find(underline), first_block = output.find(block);
        EXPECT_NE(first_underline, std::string::npos) << terminal.term() << ": no underline";
        EXPECT_NE(first_block, std::string::npos) << terminal.term() << ": no block for a capture";
        EXPECT_LT(first_underline, first_block)
            << terminal.term() << ": a block cursor at the start";
        EXPECT_GT(output.rfind(back), output.rfind(underline)) << terminal.term() << ": no Se";
    }
    if (run.term == "vt100") {
        // The keypad back in its numeric mode, and the screen cleared with the cursor at the top
        // left (a VT100 has no screen of its own for the program), as the last words.
        size_t keypad_off = output.rfind("\033[?1l\033>");
        EXPECT_NE(keypad_off, std::string::npos);
        EXPECT_GT(keypad_off, output.rfind("\033[?1h\033="));
        size_t cleared = output.rfind("\033[H\033[J");
        EXPECT_NE(cleared, std::string::npos);
        EXPECT_GT(cleared, keypad_off);
    }
}

XServer& the_server() {
    static XServer server;
    return server;
}

// Each emulator with its own TERM at 80x25, and under TERM=vt100 at 80x24.
void check_family(const Emulator& emulator, std::vector<XRun> more = {}) {
    const XServer& server = the_server();
    if (!server.missing().empty()) GTEST_SKIP() << server.missing();
    if (system(("command -v " + std::string(emulator.name) + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << emulator.name << " is not installed (tools/ensure-deps test installs it)";
    std::vector<XRun> runs = {{emulator, 80, 25, ""}, {emulator, 80, 24, "vt100"}};
    runs.insert(runs.end(), more.begin(), more.end());
    for (const XRun& run : runs) {
        std::string extra;
        for (const std::string& option : run.emulator.extra) extra += " " + option;
        SCOPED_TRACE(std::string(run.emulator.name) + extra + " " + std::to_string(run.width) +
                     "x" + std::to_string(run.height) +
                     (run.term.empty() ? "" : " TERM=" + run.term));
        check_the_keys(server, run);
    }
}

constexpr char kIdleText[] = "'ALT+X' to quit";

// A person opens and leaves every window: the ASCII editor, storing x, a delay and a layer
// separator on A0; the scan-code editor, capturing F5 three times on B0 with Esc 0.3 s before
// it, and keypad 1; the special-code editor, setting Caps Lock on C0; the options window; then
// writes the keypad and quits.
void check_every_window(const XServer& server, const XRun& run, const std::string& letters_taken,
                        const std::function<void(XTerminal&)>& at_start) {
    XTerminal terminal(server, run);
    ASSERT_TRUE(terminal.ready()) << run.emulator.name << ": no window with the focus\n"
                                  << terminal.emulator_log();
    ASSERT_TRUE(terminal.wait_for_output("Keyboard", 0, 15000)) << "the program did not start:\n"
                                                                << terminal.output();
    if (at_start) at_start(terminal);
    ASSERT_TRUE(terminal.set_num_lock(true)) << "no xset";
    terminal.press_for_the_emulator("alt");
    Person person{terminal, letters_taken};
    auto opens = [&](char letter, const char* text, const char* what) {
        size_t mark = terminal.output().size();
        person.alt(letter);
        return terminal.wait_for_output(text, mark) ? testing::AssertionSuccess()
                                                    : testing::AssertionFailure() << what;
    };
    auto back_on_the_map = [&](size_t mark) { return terminal.wait_for_output(kIdleText, mark); };

    ASSERT_TRUE(opens('a', "Edit ASCII code mode", "Alt+A opened no editor"));
    terminal.press("x");
    person.alt('d');
    person.alt('e');
    size_t mark = terminal.output().size();
    person.alt('a');
    ASSERT_TRUE(back_on_the_map(mark)) << "Alt+A did not end the ASCII editor";

    terminal.press("Right");
    ASSERT_TRUE(opens('n', "Edit scan code mode", "Alt+N opened no editor"));
    for (int i = 0; i < 3; ++i) {
        terminal.press("Escape", 300);
        terminal.press("F5");
    }
    // Keypad 1 with Num Lock on: the keypad's own key only where the terminal sends it so.
    terminal.press("Escape", 1000);
    terminal.press(e2e::kKeypad1);
    mark = terminal.output().size();
    person.alt('n');
    ASSERT_TRUE(back_on_the_map(mark)) << "Alt+N did not end the scan-code editor";

    terminal.press("Right");
    ASSERT_TRUE(opens('p', "Caps(ALT+C)", "Alt+P opened no editor"));
    person.alt('c');
    mark = terminal.output().size();
    terminal.press("Escape");
    ASSERT_TRUE(back_on_the_map(mark)) << "Esc did not end the special-code editor";

    ASSERT_TRUE(opens('g', "Spacebar key to change", "Alt+G opened no options window"));
    mark = terminal.output().size();
    terminal.press("Escape");
    ASSERT_TRUE(back_on_the_map(mark)) << "Esc did not end the options window";

    write_the_keypad_and_quit(terminal, person);

    EXPECT_EQ(keypad_line(terminal.memory_file(), "A0"), "A0 ascii \"x\\d\\l\"");
    bool keypad_as_text = run.emulator.keypad_as_text || run.multiplexer != Multiplexer::kNone;
    EXPECT_EQ(keypad_line(terminal.memory_file(), "B0"),
              keypad_as_text ? "B0 scan 03 03 03 16  # F5. F5. F5. (1)"
                             : "B0 scan 03 03 03 69  # F5. F5. F5. END");
    EXPECT_EQ(keypad_line(terminal.memory_file(), "C0"), "C0 special Caps");
}

void check_every_window_in(const Emulator& emulator, Multiplexer multiplexer,
                           const std::string& letters_taken = "",
                           const std::function<void(XTerminal&)>& at_start = {}) {
    const XServer& server = the_server();
    if (!server.missing().empty()) GTEST_SKIP() << server.missing();
    for (const char* program : {emulator.name, multiplexer == Multiplexer::kTmux     ? "tmux"
                                               : multiplexer == Multiplexer::kScreen ? "screen"
                                                                                     : "true"})
        if (system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << program << " is not installed (tools/ensure-deps test installs it)";
    XRun run = {emulator, 80, 25, ""};
    run.multiplexer = multiplexer;
    check_every_window(server, run, letters_taken, at_start);
}

TEST(XTerminals, TmuxInXterm) {
    check_every_window_in(kXterm, Multiplexer::kTmux);
}

TEST(XTerminals, GnuScreenInXterm) {
    check_every_window_in(kXterm, Multiplexer::kScreen);
}

// The relative luminance of an sRGB colour and the contrast ratio of two, as WCAG defines them.
double luminance(uint32_t rgb) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        double c = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
        c = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        sum += weights[i] * c;
    }
    return sum;
}
double contrast(uint32_t a, uint32_t b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The middle of the key map, where the most frequent colour is the keys' background and every
// other one that covers a good part of it is the labels' or the frame's: each reads against the
// background at a contrast of at least 4.5:1.
void check_label_contrast(XTerminal& terminal) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the whole screen drawn
    int width = 0;
    std::vector<uint32_t> pixels = terminal.pixels(&width);
    ASSERT_FALSE(pixels.empty()) << "no picture of the window (xwd)";
    int height = static_cast<int>(pixels.size()) / width;
    std::map<uint32_t, int> counts;
    int total = 0;
    for (int y = height * 22 / 100; y < height * 42 / 100; ++y)
        for (int x = width * 25 / 100; x < width * 70 / 100; ++x, ++total) {
            int at = y * width + x;
            ++counts[pixels[static_cast<size_t>(at)]];
        }
    uint32_t background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                          })->first;
    int others = 0;
    for (const auto& [colour, count] : counts) {
        if (colour == background || count * 100 < total) continue;  // edges of glyphs
        ++others;
        EXPECT_GE(contrast(background, colour), 4.5)
            << std::hex << colour << " on " << background << " (" << std::dec << count * 100 / total
            << "% of the key map)";
    }
    EXPECT_GE(others, 2) << "no labels and frame found in the key map";
}

// Its default colour scheme redefines the palette's first sixteen colours.
TEST(XTerminals, Konsole) {
    check_every_window_in(kKonsole, Multiplexer::kNone, "", check_label_contrast);
}

// Its menu bar takes Alt+A, Alt+E and Alt+V (File, Edit, View, Terminal, Tabs, Help).
TEST(XTerminals, Xfce4Terminal) {
    check_every_window_in(kXfce4Terminal, Multiplexer::kNone, "aefvth");
}

TEST(XTerminals, Xterm) {
    check_family(kXterm, {{kXtermMetaSendsEscape, 80, 25, ""}});
}

TEST(XTerminals, RxvtUnicode) {
    check_family(kUrxvt);
}

TEST(XTerminals, St) {
    check_family(kSt);
}

TEST(XTerminals, PuttysPterm) {
    check_family(kPterm);
}

TEST(XTerminals, Alacritty) {
    check_family(kAlacritty);
}

TEST(XTerminals, Kitty) {
    check_family(kKitty);
}

}  // namespace
