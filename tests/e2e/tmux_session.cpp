// SPDX-License-Identifier: GPL-3.0-or-later
#include "e2e/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

// A direct colour (SGR 38;2;r;g;b) among the palette's numbers.
constexpr int kDirectColour = 1 << 24;

// Number of bytes of the UTF-8 character that starts with `lead`.
size_t utf8_length(unsigned char lead) {
    // The number of leading 1 bits tells the length: 0xE2 is 1110 0010, so that character takes 3
    // bytes.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

// Applies one SGR sequence's parameters ("1;33;44") to the pen.
void apply_sgr(const std::string& parameters, PaneCell* pen) {
    std::vector<int> values;
    std::stringstream stream(parameters);
    std::string item;
    while (std::getline(stream, item, ';')) values.push_back(item.empty() ? 0 : std::stoi(item));
    // A bare ESC [ m has no parameters and means the same as 0, a full reset.
    if (values.empty()) values.push_back(0);
    // Walked by index because 38 and 48 take the values after them as well. In "38;5;208" the 5
    // and 208 belong to the 38; read on its own, that 5 would turn on blink.
    for (size_t i = 0; i < values.size(); ++i) {
        int v = values[i];
        if (v == 0) {
            *pen = PaneCell{};
        } else if (v == 1) {
            pen->bold = true;
        } else if (v == 5) {
            pen->blink = true;
        } else if (v == 7) {
            pen->reverse = true;
        } else if (v == 27) {
            pen->reverse = false;
        } else if (v == 22) {
            pen->bold = false;
        } else if (v == 25) {
            pen->blink = false;
        } else if (v >= 30 && v <= 37) {
            pen->fg = v - 30;
        } else if (v == 39) {
            pen->fg = -1;
        } else if (v >= 40 && v <= 47) {
            pen->bg = v - 40;
        } else if (v == 49) {
            pen->bg = -1;
        } else if (v >= 90 && v <= 97) {
            // The bright colours follow the eight plain ones: 91 becomes 9.
            pen->fg = v - 90 + 8;
        } else if (v >= 100 && v <= 107) {
            pen->bg = v - 100 + 8;
        } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            (v == 38 ? pen->fg : pen->bg) = values[i + 2];
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
            (v == 38 ? pen->fg : pen->bg) =
                kDirectColour | values[i + 2] << 16 | values[i + 3] << 8 | values[i + 4];
            // "38;2;255;0;0" leaves fg at 0x1FF0000; the flag bit keeps a dark direct colour such
            // as 0;0;5 apart from palette number 5.
            i += 4;
        }
    }
}

// The xterm 256-colour palette's colour `index` from 16 up: the 6x6x6 cube, then 24 greys.
int palette_rgb(int index) {
    // The greys run from 0x080808 at 232 to 0xEEEEEE at 255.
    if (index >= 232) return (8 + 10 * (index - 232)) * 0x010101;
    static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
    int cube = index - 16;
    // Red is the cube's highest base-6 digit and blue its lowest. Index 208 is cube 192, digits 5,
    // 2, 0, so 0xFF8700.
    return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

// ANSI colour numbers and the PC's differ in the order of red and blue; a colour of the 256
// beyond the first sixteen, or a direct colour, is the PC colour whose CGA value lies nearest.
int pc_colour(int ansi) {
    static const int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The low three bits are reordered and the bright bit is kept: bright red 9 becomes 4 | 8 =
    // 12.
    if (ansi < 16) return kOrder[ansi & 7] | (ansi & 8);
    static const int kCga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    int rgb = ansi & kDirectColour ? ansi & 0xFFFFFF : palette_rgb(ansi);
    int best = 0, best_distance = 1 << 30;
    for (int pc = 0; pc < 16; ++pc) {
        int distance = 0;
        for (int shift : {16, 8, 0}) {
            int d = (rgb >> shift & 0xFF) - (kCga[pc] >> shift & 0xFF);
            distance += d * d;
        }
        // A tie keeps the lower number. 0xFF8700 lies 9725 from both 0xAA5500 (6) and 0xFF5555
        // (12), so 6 is returned.
        if (distance < best_distance) {
            best = pc;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

// Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. An empty text becomes '', still one
// word.
std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Returns once the command has closed its output and ended. The exit status is dropped, so a
// command that failed and one that printed nothing both give an empty string.
std::string run_command(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

std::string best_term() {
    for (const char* folder : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"})
        if (std::filesystem::exists(std::string(folder) + "/t/tmux-256color"))
            return "tmux-256color";
    return "screen-256color";
}

TmuxSession::TmuxSession(const ProgramRun& run) {
    // The process id keeps test processes running side by side apart, and the counter keeps
    // sessions within one process apart, so no two share a tmux server.
    static int sessions = 0;
    socket_ = "vrn718-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    char folder[] = "/tmp/vrn718-e2e-XXXXXX";
    if (mkdtemp(folder)) folder_ = folder;
    std::string term = run.term.empty() ? best_term() : run.term;
    // No core file from the tests that end the program with a fatal signal.
    std::string program = "ulimit -c 0; " + run.shell_setup + "\necho $$ >" +
                          quote(folder_ + "/pid") + "; exec env TERM=" + term +
                          " LC_ALL=" + run.locale + " XDG_STATE_HOME=" + quote(folder_ + "/state") +
                          " " + run.environment + " " + quote(VRN718_BINARY) + " --sim-memory " +
                          quote(folder_ + "/keypad.mem") + " " + run.arguments;
    // The text is quoted once for each shell that reads it: here for the pane's shell, below for
    // the one popen starts. The sleep keeps the pane open after the program ends, so that EXIT=
    // can still be captured.
    std::string pane = "sh -c " + quote(program) + "; echo EXIT=$?; sleep 60";
    tmux("new-session -d -x " + std::to_string(run.width) + " -y " + std::to_string(run.height) +
         " " + quote(pane));
}

// The server goes first, so that the pane is gone before its folder is removed. It has a socket of
// its own, so other tmux servers are left alone.
TmuxSession::~TmuxSession() {
    tmux("kill-server");
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

// The empty configuration keeps the user's tmux settings out of the tests. Error messages are
// discarded, so a failed command looks like one with no output.
std::string TmuxSession::tmux(const std::string& arguments) {
    // Not nested in a tmux that runs the tests.
    return run_command("env -u TMUX tmux -L " + socket_ + " -f /dev/null " + arguments +
                       " 2>/dev/null");
}

void TmuxSession::send_keys(std::initializer_list<const char*> keys) {
    std::string arguments = "send-keys";
    for (const char* key : keys) arguments += " " + quote(key);
    tmux(arguments);
}

void TmuxSession::resize(int width, int height) {
    tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

void TmuxSession::send_bytes(const std::string& bytes) {
    std::string arguments = "send-keys -H";
    char hex[4];
    for (char c : bytes) {
        // Without the cast a byte from 0x80 up could be sign-extended and print as ffffffe2. The
        // buffer just holds a space, two digits and the terminating zero.
        snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(c));
        arguments += hex;
    }
    tmux(arguments);
}

std::string TmuxSession::format(const std::string& text) {
    std::string value = tmux("display-message -p " + quote(text));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

std::string TmuxSession::text() {
    return tmux("capture-pane -p");
}

// Counts cells, not bytes, so the result can be longer than `length` bytes when glyphs are not
// ASCII. A position outside the captured grid gives an empty string, and a run past the row's end
// is cut short.
std::string TmuxSession::text_at(int col, int row, int length) {
    std::string text;
    std::vector<std::vector<PaneCell>> grid = cells();
    if (row < 1 || row > static_cast<int>(grid.size())) return text;
    const std::vector<PaneCell>& line = grid[static_cast<size_t>(row - 1)];
    for (int c = col; c < col + length && c >= 1 && c <= static_cast<int>(line.size()); ++c)
        text += line[static_cast<size_t>(c - 1)].glyph;
    return text;
}

// Reads the capture as a small terminal would: escape sequences change the pen, and each character
// becomes a cell with a copy of it. -N keeps trailing spaces, so coloured blanks at a row's end
// get cells too. Empty rows at the bottom are dropped, so the grid can have fewer rows than the
// pane.
std::vector<std::vector<PaneCell>> TmuxSession::cells() {
    // The pen carries over from one row to the next, as tmux writes only what changes.
    std::string captured = tmux("capture-pane -p -e -N");
    std::vector<std::vector<PaneCell>> grid(1);
    PaneCell pen;
    // No step in the loop header: each branch moves `i` past what it consumed, be it one byte, a
    // sequence or a whole character.
    for (size_t i = 0; i < captured.size();) {
        char c = captured[i];
        if (c == '\n') {
            grid.emplace_back();
            ++i;
        } else if (c == '\033' && i + 1 < captured.size() && captured[i + 1] == '[') {
            // Finds the letter that ends the sequence. Only "m" touches the pen; the others are
            // skipped, and a sequence cut off by the end of the capture stops the parse.
            size_t end = captured.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
            if (end == std::string::npos) break;
            if (captured[end] == 'm') apply_sgr(captured.substr(i + 2, end - i - 2), &pen);
            i = end + 1;
        } else if (c == '\016' || c == '\017') {
            // SO (octal 016) switches to the line-drawing set and SI (017) back; neither takes up
            // a cell.
            pen.line_drawing = c == '\016';
            ++i;
        } else {
            size_t length = utf8_length(static_cast<unsigned char>(c));
            PaneCell cell = pen;
            cell.glyph = captured.substr(i, length);
            grid.back().push_back(cell);
            i += length;
        }
    }
    while (!grid.empty() && grid.back().empty()) grid.pop_back();
    return grid;
}

// Gives 0xFF for a position outside the captured grid.
uint8_t TmuxSession::pc_attr_at(int col, int row) {
    std::vector<std::vector<PaneCell>> grid = cells();
    if (row < 1 || row > static_cast<int>(grid.size())) return 0xFF;
    const std::vector<PaneCell>& line = grid[static_cast<size_t>(row - 1)];
    if (col < 1 || col > static_cast<int>(line.size())) return 0xFF;
    const PaneCell& cell = line[static_cast<size_t>(col - 1)];
    int fg = cell.fg < 0 ? 7 : cell.fg;
    // Bold is added before the conversion, so default grey 7 turns into 15.
    if (cell.bold) fg |= 8;
    int bg = cell.bg < 0 ? 0 : cell.bg;
    // Foreground in the low four bits, background above it, blink on top. Bold yellow on blue,
    // "1;33;44", gives 14 | 1 << 4 = 0x1E, and 0x9E when it blinks.
    return static_cast<uint8_t>(pc_colour(fg) | pc_colour(bg) << 4 | (cell.blink ? 0x80 : 0));
}

std::pair<int, int> TmuxSession::cursor() {
    int x = -1, y = -1;
    std::string position = tmux("display-message -p '#{cursor_x} #{cursor_y}'");
    // tmux counts from 0, hence the + 1 below; an answer without two numbers gives {-1, -1}.
    if (sscanf(position.c_str(), "%d %d", &x, &y) != 2) return {-1, -1};
    return {x + 1, y + 1};
}

// The pane's shell writes its own process id and then replaces itself by exec, so the number stays
// valid for the program. Returns 0 if the file holds no number before the default deadline.
pid_t TmuxSession::program_pid() {
    pid_t pid = 0;
    wait_until([&] {
        std::ifstream file(folder_ + "/pid");
        return static_cast<bool>(file >> pid);
    });
    return pid;
}

// `done` is tested before the clock, so it runs at least once even with a timeout of 0, and once
// more after the last sleep.
bool TmuxSession::wait_until(const std::function<bool()>& done, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::wait_for_text(const std::string& text, int timeout_ms) {
    // Each poll captures the pane anew. Rows are joined by newlines, so a text that wraps onto the
    // next row is not found.
    return wait_until([&] { return this->text().find(text) != std::string::npos; }, timeout_ms);
}

}  // namespace e2e
