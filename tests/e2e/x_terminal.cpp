// SPDX-License-Identifier: GPL-3.0-or-later
#include "e2e/x_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/tmux_session.h"
#include "support/temp_dir.h"

// POSIX leaves it to the program to declare this; spawn() copies the test's environment from it.
extern char** environ;

namespace e2e {
namespace {

bool on_path(const std::string& program) {
    const char* path = getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access(folder.append("/").append(program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Starts `argv` with the environment changed by `set` ("NAME=value", or "NAME" to remove it),
// its standard output and error into the file `log` ("/dev/null" where nobody reads them).
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& set,
            const std::string& log) {
    // Filled completely before pointers into it are taken below, as a growing vector moves its
    // strings.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Whole names are compared, so an entry for TERM leaves TERMINFO alone.
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = std::any_of(set.begin(), set.end(), [&name](const std::string& s) {
            return s.substr(0, s.find('=')) == name;
        });
        if (!replaced) environment.push_back(entry);
    }
    for (const std::string& s : set)
        if (s.find('=') != std::string::npos) environment.push_back(s);
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    env.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must follow the open above: the actions run in order, and standard error copies whatever
    // standard output is by then.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, args[0], &files, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    // The caller owns the child and has to reap it, which stop() does.
    return failed ? -1 : pid;
}

void stop(pid_t pid) {
    // kill() takes 0 and negative numbers as groups of processes, and -1 as all it may signal, so
    // the -1 of a failed spawn() must not get through.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Allows 100 x 20 ms, about two seconds, for an orderly end before SIGKILL. Both ways out wait
    // for the child, so no zombie stays behind.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A file that does not exist yet counts as empty, so callers can poll for growth before it is
// created.
size_t size_of(const std::string& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<size_t>(size);
}

void write_script(const std::string& path, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement. The script is therefore
    // complete on disk before anything runs it.
    std::ofstream(path) << "#!/bin/sh\n" << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

}  // namespace

// Has the program itself turn the memory file into a text map beside it, then returns the line for
// `key`. A failed read gives the message in parentheses, and a key without a line gives an empty
// string.
std::string keypad_line(const std::string& memory, const std::string& key) {
    std::string map = memory + ".txt";
    std::string command = std::string("'") + VRN718_BINARY + "' read '" + map + "' --sim-memory '" +
                          memory + "' >/dev/null 2>&1";
    if (system(command.c_str()) != 0) return "(the keypad could not be read)";
    std::ifstream in(map);
    // The space after the key makes it match as a whole word: "A1" does not find the line of
    // "A10".
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line;
    return "";
}

// Tests `done` before the clock, so it runs at least once, and once more after the last sleep. The
// deadline does not interrupt a `done` that is still running.
bool poll_until(const std::function<bool()>& done, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Looks for a free display number from 90 to 199 and starts Xvfb on it. On success display_ is
// set; otherwise missing_ says what was lacking.
XServer::XServer() {
    for (const char* program : {"Xvfb", "xdotool", "script"}) {
        if (!on_path(program)) {
            missing_ =
                std::string(program) + " is not installed (tools/ensure-deps test installs it)";
            return;
        }
    }
    for (int number = 90; number < 200; ++number) {
        std::string n = std::to_string(number);
        if (std::filesystem::exists("/tmp/.X11-unix/X" + n) ||
            std::filesystem::exists("/tmp/.X" + n + "-lock"))
            continue;
        // -noreset: an X server resets when its last client leaves, and refuses the next
        // emulator's connection while it does.
        pid_ =
            spawn({"Xvfb", ":" + n, "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"},
                  {}, "/dev/null");
        // Xvfb could not be started at all, and another number would not change that.
        if (pid_ < 0) break;
        std::string probe = "DISPLAY=:" + n + " xdotool getdisplaygeometry >/dev/null 2>&1";
        // Ends the wait as soon as the server either answers or exits, so a number lost to another
        // server does not cost the full 15 seconds. The probe below then tells the two cases
        // apart.
        bool up = poll_until(
            [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_ || system(probe.c_str()) == 0; },
            15000);
        if (up && system(probe.c_str()) == 0) {
            display_ = ":" + n;
            return;
        }
        stop(pid_);  // another server took the number first
        pid_ = -1;
    }
    missing_ = "no X server could be started";
}

XServer::~XServer() {
    stop(pid_);
}

// Builds a chain of processes: the emulator runs run.sh, which becomes `script`, inside tmux or
// screen if asked for; `script` runs program.sh, and that runs the program. The tests read what
// each link leaves in folder_. ready_ is assigned only once a window has appeared, so the early
// returns come before it.
XTerminal::XTerminal(const XServer& server, const XRun& run) : server_(server) {
    char folder[] = "/tmp/vrn718-x-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    std::string term = run.term.empty() ? "" : "export TERM=" + quote(run.term) + "\n";
    // program.sh notes the TERM it sees, runs the program and writes the exit status afterwards.
    // The status file is thus the sign that the program has ended.
    write_script(folder_ + "/program.sh",
                 term + "echo \"$TERM\" >" + quote(folder_ + "/term") +
                     "\nLC_ALL=C.UTF-8 XDG_STATE_HOME=" + quote(folder_ + "/state") + " " +
                     quote(VRN718_BINARY) + " --sim-memory " + quote(memory_file()) +
                     "\necho $? >" + quote(folder_ + "/status") + "\n");
    // `script` logs the keys that arrive and the output that leaves. -f flushes after each write,
    // which lets press() and wait_for_output() watch the files grow. Under a multiplexer it sits
    // on the inner side, so it records the program's own output.
    std::string logged = "script -q -f -I " + quote(folder_ + "/in.log") + " -O " +
                         quote(folder_ + "/out.log") + " -c " + quote(folder_ + "/program.sh");
    std::string name = std::filesystem::path(folder_).filename();
    // A fresh home keeps the user's emulator and multiplexer settings out of the run.
    std::string home = folder_ + "/home";
    std::filesystem::create_directory(home);
    std::string run_sh = "exec " + logged + "\n";
    if (run.multiplexer == Multiplexer::kTmux) {
        // tmux gets the command as one quoted argument, while screen below takes it as separate
        // words.
        run_sh = "exec tmux -L " + name + " new-session " + quote(logged) + "\n";
        // The multiplexer's server runs apart from the emulator and can outlive it, so the
        // destructor needs a command to end it.
        multiplexer_stop_ = "HOME=" + quote(home) + " tmux -L " + name + " kill-server";
    } else if (run.multiplexer == Multiplexer::kScreen) {
        run_sh = "exec screen -S " + name + " " + logged + "\n";
        multiplexer_stop_ = "HOME=" + quote(home) + " screen -S " + name + " -X quit";
    }
    write_script(folder_ + "/run.sh", run_sh);
    std::vector<std::string> argv;
    if (run.emulator.session_bus) argv = {"dbus-run-session", "--"};
    argv.emplace_back(run.emulator.name);
    argv.insert(argv.end(), run.emulator.extra.begin(), run.emulator.extra.end());
    std::vector<std::string> size = run.emulator.size(run.width, run.height);
    argv.insert(argv.end(), size.begin(), size.end());
    // Comes last, after the emulator's own options, as what follows -e is the command to run.
    argv.insert(argv.end(), {"-e", folder_ + "/run.sh"});
    // Names without a value are removed: an inherited COLUMNS or LINES could belie the window's
    // size, and TMUX or STY would make the multiplexer believe it is nested.
    pid_ = spawn(argv,
                 {"DISPLAY=" + server_.display(), "LC_ALL=C.UTF-8", "LANG=C.UTF-8", "COLUMNS",
                  "LINES", "TMUX", "STY", "HOME=" + home, "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                  "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"},
                 folder_ + "/emulator.log");
    if (pid_ < 0) return;
    std::string xdotool = "DISPLAY=" + server_.display() + " xdotool ";
    std::string window;
    poll_until(
        [&] {
            std::string found = run_command(xdotool + "search --onlyvisible --class " +
                                            quote(run.emulator.window_class) + " 2>/dev/null");
            if (found.empty()) return false;
            found.pop_back();
            // Takes the last window listed. With the final newline gone, "111\n222" gives "222";
            // with one line rfind returns npos, and npos + 1 wraps to 0, the whole string.
            window = found.substr(found.rfind('\n') + 1);
            return true;
        },
        30000);
    if (window.empty()) return;
    window_ = window;
    // The focus is asked for again on each poll until the server confirms it, because xdotool's
    // keys go to whichever window has it.
    ready_ = poll_until(
        [&] {
            system((xdotool + "windowfocus " + window + " >/dev/null 2>&1").c_str());
            std::string focus = run_command(xdotool + "getwindowfocus 2>/dev/null");
            return focus == window + "\n";
        },
        10000);
}

XTerminal::~XTerminal() {
    // The emulator ends first, then the multiplexer, and the folder goes last because both still
    // use files in it.
    stop(pid_);
    if (!multiplexer_stop_.empty()) system((multiplexer_stop_ + " >/dev/null 2>&1").c_str());
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

void XTerminal::press_for_the_emulator(const std::string& key) {
    system(("DISPLAY=" + server_.display() + " xdotool key " + quote(key) + " >/dev/null 2>&1")
               .c_str());
}

bool XTerminal::set_num_lock(bool on) {
    std::string query = "DISPLAY=" + server_.display() + " xset q 2>/dev/null";
    // The first round presses the key if the state is wrong; the second reads the state again to
    // confirm the change.
    for (int tries = 0; tries < 2; ++tries) {
        std::string state = run_command(query);
        size_t at = state.find("Num Lock:");
        if (at == std::string::npos) return false;
        // Skips the nine characters of "Num Lock:" and the padding after them. Two letters are
        // enough, as "off" starts with "of".
        bool is_on = state.compare(state.find_first_not_of(' ', at + 9), 2, "on") == 0;
        if (is_on == on) return true;
        press_for_the_emulator("Num_Lock");
    }
    return false;
}

// Returns when the program has received the key and begun to answer, or when the time is up.
// Neither timeout is reported, so a key that draws nothing just costs `answer_ms`.
void XTerminal::press(const std::string& key, int answer_ms) {
    // Both sizes are taken before the key is pressed; taken afterwards, they could already include
    // a quick answer.
    size_t in = size_of(folder_ + "/in.log");
    size_t out = size_of(folder_ + "/out.log");
    press_for_the_emulator(key);
    poll_until([&] { return size_of(folder_ + "/in.log") > in; }, 5000);
    poll_until([&] { return size_of(folder_ + "/out.log") > out; }, answer_ms);
}

std::string XTerminal::output() const {
    return read_text(folder_ + "/out.log");
}

std::string XTerminal::term() const {
    std::string text = read_text(folder_ + "/term");
    // Drops the newline that echo wrote. The test for empty keeps size() - 1 from wrapping around.
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

std::string XTerminal::emulator_log() const {
    return read_text(folder_ + "/emulator.log");
}

std::string XTerminal::input() const {
    return read_text(folder_ + "/in.log");
}

int XTerminal::bells() const {
    std::string text = output();
    // Counts from the program's start, so the effect of one key is the difference between two
    // calls.
    return static_cast<int>(std::count(text.begin(), text.end(), '\a'));
}

// `from` is a byte offset into the log, such as the output's size before a key press, so that
// older text does not match.
bool XTerminal::wait_for_output(const std::string& text, size_t from, int timeout_ms) const {
    return poll_until(
        [&] {
            std::string written = output();
            return written.size() > from && written.find(text, from) != std::string::npos;
        },
        timeout_ms);
}

// Returns the window's pixels as 0xRRGGBB, row by row: (x, y) is at y * width + x. On failure the
// result is empty and *width is left untouched.
std::vector<uint32_t> XTerminal::pixels(int* width) const {
    std::string image = folder_ + "/window.xwd";
    std::string command = "DISPLAY=" + server_.display() + " xwd -silent -id " + window_ +
                          " -out " + quote(image) + " 2>/dev/null";
    if (window_.empty() || system(command.c_str()) != 0) return {};
    std::string xwd = read_text(image);
    // The header's fields are 32-bit big-endian numbers; the pixels follow the window's name and
    // the colour map (12 bytes an entry).
    auto field = [&xwd](size_t i) {
        uint32_t value = 0;
        for (size_t b = 0; b < 4; ++b) value = value << 8 | static_cast<uint8_t>(xwd[i * 4 + b]);
        return value;
    };
    // The size is tested first, so that field() stays within the data; the highest field read, 19,
    // ends at byte 80.
    if (xwd.size() < 100 || field(11) != 32) return {};  // 32 bits a pixel: a TrueColor screen
    uint32_t header = field(0), columns = field(4), rows = field(5), line = field(12);
    // A 160-byte header with 256 colours would put the first pixel at 160 + 256 * 12 = 3232.
    size_t start = header + field(19) * 12;
    bool lsb_first = field(7) == 0;
    if (xwd.size() < start + static_cast<size_t>(line) * rows) return {};
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            // Rows are stepped by `line`, the stored bytes per row, which may include padding
            // beyond columns * 4.
            const char* p = xwd.data() + start + size_t{y} * line + size_t{x} * 4;
            uint32_t value = 0;
            for (int b = 0; b < 4; ++b)
                value |= static_cast<uint32_t>(static_cast<uint8_t>(p[b]))
                         << (lsb_first ? 8 * b : 8 * (3 - b));
            // The top byte carries no colour. With the low byte first, 33 22 11 00 reads as
            // 0x112233.
            out.push_back(value & 0xFFFFFF);
        }
    }
    *width = static_cast<int>(columns);
    return out;
}

int XTerminal::wait_for_exit(int timeout_ms) {
    std::string status_file = folder_ + "/status";
    // Waits for content, not just for the file: the shell creates it before echo writes the
    // number. A timeout gives -1.
    if (!poll_until([&] { return size_of(status_file) > 0; }, timeout_ms)) return -1;
    return atoi(read_text(status_file).c_str());
}

}  // namespace e2e
