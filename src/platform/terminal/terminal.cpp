// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/stop.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/terminfo_strings.h"

namespace platform {
namespace {

constexpr int kLeastRows = con::kRows - 1;  // 24 rows show the screen without its title row
constexpr int kDoubleClickMs = 400;
// Mouse reporting of presses and releases, in the SGR form that has no limit on the column.
constexpr char kMouseOn[] = "\033[?1000h\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1000l";
constexpr char kKeypadOn[] = "\033=";
constexpr char kKeypadOff[] = "\033>";
constexpr char kPasteOn[] = "\033[?2004h";
constexpr char kPasteOff[] = "\033[?2004l";
// Alt as Esc before the key (xterm's metaSendsEscape), where it would otherwise set bit 7 of a
// character, and the keypad's own sequences whatever Num Lock says (xterm's numLock off: in
// application keypad mode keypad 1 sends SS3 q, not 1, so that a raw capture tells it from the
// main 1). The settings the terminal had are saved first and put back at the end (XTSAVE and
// XTRESTORE). Terminals without these ignore them.
constexpr char kXtermModesOn[] = "\033[?1036s\033[?1036h\033[?1035s\033[?1035l";
constexpr char kXtermModesRestore[] = "\033[?1035r\033[?1036r";
// DECSCUSR's cursor shapes; terminfo's Se gives the terminal's own shape back.
constexpr int kBlinkingBlockShape = 1;
constexpr int kBlinkingUnderlineShape = 3;
// Asks what the terminal is (the secondary device attributes); the decoder reads the answer.
constexpr char kWhichTerminal[] = "\033[>c";
constexpr long kSpeakerClockHz = 1193180;  // the PC timer that drives the speaker

// What the signal handlers need, kept where a handler may reach it.
SCREEN* the_screen = nullptr;
int resize_pipe[2] = {-1, -1};
termios saved_termios;
char restore_sequence[256];
size_t restore_length = 0;
volatile sig_atomic_t terminal_taken = 0;
volatile sig_atomic_t speaker_is_vt = 0;

// The stop signals are platform::StopOnSignals' (platform/os/stop.h); these are the terminal's own.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
struct sigaction saved_resize_action;
struct sigaction saved_fatal_actions[std::size(kFatalSignals)];

// Only async-signal-safe calls: the byte tells the key wait that the terminal changed size.
void notice_resize(int) {
    int saved_errno = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(resize_pipe[1], &byte, 1);
    errno = saved_errno;
}

// Async-signal-safe.
void write_all(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) text.remove_prefix(static_cast<size_t>(n));
    }
}

// The one way the terminal is given back, at the end and on a fatal signal alike: the speaker
// silenced, the escape sequences prepared at start, the modes the terminal had before. Only
// async-signal-safe calls.
void give_terminal_back() {
    if (!terminal_taken) return;
    terminal_taken = 0;
    if (speaker_is_vt) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
    write_all(std::string_view(restore_sequence, restore_length));
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

// Gives the terminal back, then hands the signal to the handler there was before (the usual
// course, or a sanitizer's report).
void restore_on_fatal_signal(int sig) {
    give_terminal_back();
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (kFatalSignals[i] == sig) sigaction(sig, &saved_fatal_actions[i], nullptr);
    raise(sig);
}

void install_handler(int sig, void (*handler)(int), int flags, struct sigaction* saved) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, saved);
}

void install_signal_handlers() {
    install_handler(SIGWINCH, notice_resize, SA_RESTART, &saved_resize_action);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        install_handler(kFatalSignals[i], restore_on_fatal_signal, 0, &saved_fatal_actions[i]);
}

void restore_signal_handlers() {
    sigaction(SIGWINCH, &saved_resize_action, nullptr);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &saved_fatal_actions[i], nullptr);
}

// A string the program sends as it is, with no parameters; one that wants some is not used.
const char* capability(const char* name) {
    const char* sequence = terminfo_string(name);
    return sequence && takes_only_numbers(sequence, 0) ? sequence : nullptr;
}

// What gives the terminal back, in place of endwin's, gathered at start because a signal handler
// cannot ask curses: the reports off, the attributes, cursor shape and visibility, the keypad's
// mode, the shell's screen, and the xterm modes as they were. A terminal without a screen of its
// own for us is cleared, so nothing of ours is left under the shell's prompt.
void prepare_restore_sequence(bool reports_on, bool alternate_screen) {
    std::string sequence;
    if (reports_on) sequence = std::string(kMouseOff) + kPasteOff;
    for (const char* name : {"sgr0", "Se", "cnorm", "rmkx", "rmcup"})
        if (const char* s = capability(name)) sequence += padded(s);
    if (!capability("rmkx")) sequence += kKeypadOff;
    if (!alternate_screen)
        if (const char* clear = capability("clear")) sequence += padded(clear);
    sequence += kXtermModesRestore;
    restore_length = std::min(sequence.size(), sizeof restore_sequence);
    memcpy(restore_sequence, sequence.data(), restore_length);
}

// The PC's colour numbers (blue is 1, red 4) in curses' order (red is 1, blue 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short curses_colour(int pc_colour) {
    return static_cast<short>(kCursesColour[pc_colour & 7] + (pc_colour & 8));
}

// The PC's sixteen colours as the CGA shows them.
constexpr int kCgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                             0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                             0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The RGB value of colour 16 to 255 of a 256-colour terminal: a 6x6x6 cube, then 24 greys.
// Themes redefine only the first sixteen.
int palette_rgb(int index) {
    if (index >= 232) {
        int grey = 8 + 10 * (index - 232);
        return grey << 16 | grey << 8 | grey;
    }
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    int cube = index - 16;
    return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

int rgb_distance(int a, int b) {
    int distance = 0;
    for (int shift : {16, 8, 0}) {
        int d = (a >> shift & 0xFF) - (b >> shift & 0xFF);
        distance += d * d;
    }
    return distance;
}

// The colour of a 256-colour terminal nearest to `rgb`, from 16 up.
int nearest_palette_colour(int rgb) {
    int best = 16;
    for (int index = 17; index < 256; ++index)
        if (rgb_distance(palette_rgb(index), rgb) < rgb_distance(palette_rgb(best), rgb))
            best = index;
    return best;
}

// The colour number that draws PC colour `pc_colour` in a terminal of `colours` colours: the
// palette's first sixteen in curses' order, in 256 colours the nearest of those after them, in
// direct colour the CGA's own value. (A direct-colour description keeps the numbers below 8 for
// the palette's first eight, so black is drawn one step above 0.)
int colour_number(int pc_colour, int colours) {
    if (colours <= 16) return curses_colour(pc_colour);
    if (colours == 256) return nearest_palette_colour(kCgaRgb[pc_colour]);
    return kCgaRgb[pc_colour] < 8 ? 0x010101 : kCgaRgb[pc_colour];
}

// Grey on black, the PC's own colours, is pair 0, which curses lets only assume_default_colors
// set; the other pairs are numbered around it.
short pair_number(int foreground, int background, int colours) {
    return static_cast<short>((background * colours + foreground) ^ 7);
}

constexpr int kDirectColours = 1 << 24;
constexpr int kPcBlack = 0;
constexpr int kPcLightGrey = 7;

// How many colours the screen shows with: direct colour (kDirectColours), 256, 16 (every pair of
// foreground and background), 8 (bright foregrounds in bold), or 0.
int set_up_colours() {
    if (!has_colors() || start_color() == ERR) return 0;
    int colours = COLORS >= kDirectColours && COLOR_PAIRS >= 128 ? kDirectColours
                  : COLORS >= 256 && COLOR_PAIRS >= 128          ? 256
                  : COLORS >= 16 && COLOR_PAIRS >= 128           ? 16
                  : COLORS >= 8 && COLOR_PAIRS >= 64             ? 8
                                                                 : 0;
    if (colours == 0) return 0;
    int foregrounds = std::min(colours, 16);
    assume_default_colors(colour_number(kPcLightGrey, colours), colour_number(kPcBlack, colours));
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < foregrounds; ++foreground)
            if (short pair = pair_number(foreground, background, foregrounds))
                init_extended_pair(pair, colour_number(foreground, colours),
                                   colour_number(background, colours));
    return colours;
}

bool term_begins_with(const char* prefix) {
    const char* term = getenv("TERM");
    return term && strncmp(term, prefix, strlen(prefix)) == 0;
}

bool under_tmux() {
    return getenv("TMUX") || term_begins_with("tmux");
}

// TERM=screen is also tmux's own default, which tmux says by TMUX.
bool under_gnu_screen() {
    return getenv("STY") || (term_begins_with("screen") && !getenv("TMUX"));
}

// Why curses took no terminal: its type, or a size it cannot set up (LINES=99999).
std::string why_no_terminal() {
    const char* term = getenv("TERM");
    int known = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &known) != OK || known != 1)
        return std::string("cannot use the terminal type '") + (term ? term : "") + "'";
    std::string size = std::to_string(COLS) + "x" + std::to_string(LINES);
    del_curterm(cur_term);
    return "cannot use a terminal of " + size;
}

}  // namespace

bool TerminalFrontEnd::start(std::string* error) {
    if (started_) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        *error = "standard input and output must be a terminal";
        return false;
    }
    setlocale(LC_ALL, "");
    utf8_ = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0 ||
        pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("cannot set up the terminal: ") + strerror(errno);
        return false;
    }
    // Before curses starts, so that it leaves these signals to us (and the stop signals to the
    // guard that main set up before).
    install_signal_handlers();
    // Before curses takes the screen: in a terminal that takes the mode's save for the cursor's
    // (st), the cursor saved is the shell's own.
    write_all(kXtermModesOn);
    the_screen = newterm(nullptr, stdout, stdin);
    if (!the_screen) {
        write_all(kXtermModesRestore);
        restore_signal_handlers();
        close(resize_pipe[0]);
        close(resize_pipe[1]);
        *error = why_no_terminal();
        return false;
    }
    if (const char* delay = getenv("ESCDELAY")) esc_delay_ms_ = std::clamp(atoi(delay), 1, 1000);
    raw();  // Ctrl+C, Ctrl+S, Ctrl+Z ... are keys like any other
    noecho();
    nonl();                     // Enter reads as 0x0D
    write_all(kWhichTerminal);  // now that the answer is not echoed
    // The keypad's own sequences (application mode), so that keypad 1 is told from the 1 key;
    // the keys themselves are decoded here, curses only draws.
    keypad(stdscr, TRUE);
    // A description without it (the Linux console's) still has a VT100's keypad modes.
    if (!capability("smkx")) write_all(kKeypadOn);
    intrflush(stdscr, FALSE);
    typeahead(-1);  // keys typed ahead must not hold back the screen
    // Terminals that report a mouse also bracket what is pasted. GNU screen holds a lone Esc back
    // until the next key while it reports the mouse, which would merge Esc with the key after it.
    reports_on_ = mouse_wanted_ && capability("kmous");
    mouse_on_ = reports_on_ && !under_gnu_screen();
    if (mouse_on_) write_all(kMouseOn);
    if (reports_on_) write_all(kPasteOn);
    // A multiplexer keeps the request for Alt as Esc from the terminal around it, which then sends
    // Alt as Meta, as bit 7 of the letter.
    if (under_gnu_screen() || under_tmux()) con::expect_alt_as_meta();
    // A VT100 or VT220 shows no UTF-8, whatever the locale: only ASCII and its own line drawing.
    ascii_only_ = !utf8_ || term_begins_with("vt1") || term_begins_with("vt2");
    alternate_screen_ = capability("smcup") != nullptr;
    prepare_restore_sequence(reports_on_, alternate_screen_);
    decoder_ = std::make_unique<KeyDecoder>(
        utf8_, terminal_sequences(terminfo_strings_of(key_string_names())));
    const char* no_color = getenv("NO_COLOR");
    if (no_color && *no_color) {
        look_ = Look::kNoColor;
    } else {
        int colours = set_up_colours();
        look_ = colours >= 16  ? Look::kColours16
                : colours == 8 ? Look::kColours8
                               : Look::kMonochrome;
    }
    for (int c = 0; c < 256; ++c)
        glyph_fits_[c] =
            wcwidth(static_cast<wchar_t>(cp437_to_unicode(static_cast<uint8_t>(c)))) == 1;
    vt_speaker_ = ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
    speaker_is_vt = vt_speaker_;
    terminal_taken = 1;
    started_ = true;
    fits_ = true;
    sent_valid_ = false;
    cursor_visibility_ = CursorVisibility::kNotSet;
    input_.clear();
    last_click_ = {};
    return true;
}

void TerminalFrontEnd::stop() {
    if (!started_) return;
    started_ = false;
    // Curses has sent all it drew (wrefresh); the terminal is given back as on a fatal signal,
    // not by endwin, so that both ends send the same.
    fflush(stdout);
    give_terminal_back();
    delscreen(the_screen);
    the_screen = nullptr;
    restore_signal_handlers();
    close(resize_pipe[0]);
    close(resize_pipe[1]);
    resize_pipe[0] = resize_pipe[1] = -1;
}

void TerminalFrontEnd::present() {
    take_signals();
    draw();
}

void TerminalFrontEnd::draw() {
    bool fits = LINES >= kLeastRows && COLS >= con::kColumns;
    int first_row = LINES == kLeastRows ? 1 : 0;
    if (fits != fits_ || first_row != first_row_) {
        fits_ = fits;
        first_row_ = first_row;
        sent_valid_ = false;
    }
    if (!sent_valid_) werase(stdscr);
    if (!fits_) {
        if (!sent_valid_) draw_size_message();
        show_cursor(CursorVisibility::kHidden);
    } else {
        const con::Screen& screen = con::screen();
        for (int row = first_row_; row < con::kRows; ++row) {
            for (int col = 0; col < con::kColumns; ++col) {
                con::Cell cell = screen.cells[row][col];
                if (sent_valid_ && sent_[row][col] == cell) continue;
                draw_cell(row - first_row_, col, cell);
                sent_[row][col] = cell;
            }
        }
        int x = con::cursor_screen_x();
        int y = con::cursor_screen_y() - first_row_;
        if (x >= 1 && x <= con::kColumns && y >= 1 && y <= con::kRows) wmove(stdscr, y - 1, x - 1);
        show_cursor(screen.cursor_shape.is_block() ? CursorVisibility::kBlock
                                                   : CursorVisibility::kUnderline);
    }
    sent_valid_ = true;
    wrefresh(stdscr);
}

void TerminalFrontEnd::draw_cell(int row, int col, con::Cell cell) {
    int foreground = cell.attr & 0x0F;
    int background = (cell.attr >> 4) & 0x07;
    bool blink = cell.attr & 0x80;
    attr_t attrs = blink ? A_BLINK : A_NORMAL;
    short pair = 0;
    switch (look_) {
        case Look::kColours16:
            pair = pair_number(foreground, background, 16);
            break;
        case Look::kColours8:
            if (foreground & 8) attrs |= A_BOLD;
            pair = pair_number(foreground & 7, background, 8);
            break;
        case Look::kMonochrome:
            if (foreground & 8) attrs |= A_BOLD;
            if (background != 0) attrs |= A_REVERSE;
            break;
        case Look::kNoColor:
            // The blinking current key in reverse video, white text (keys with content, frames,
            // the status line) bold, the rest plain.
            attrs = (blink ? A_REVERSE : A_NORMAL) | (foreground == 15 ? A_BOLD : A_NORMAL);
            break;
    }
    // An ERR for the bottom-right cell only says that the cursor could not move on past it.
    if (!ascii_only_ && glyph_fits_[cell.ch]) {
        wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), 0};
        cchar_t glyph;
        setcchar(&glyph, text, attrs, pair, nullptr);
        mvwadd_wch(stdscr, row, col, &glyph);
        return;
    }
    chtype glyph = '?';
    if (cell.ch == 0) {
        glyph = ' ';
    } else if (cell.ch >= 0x20 && cell.ch < 0x7F) {
        glyph = cell.ch;
    } else if (char letter = cp437_acs_letter(cell.ch)) {
        glyph = NCURSES_ACS(letter);
    }
    mvwaddch(stdscr, row, col, glyph | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
}

// The size needed and the size found, broken at blanks to fit the width there is.
void TerminalFrontEnd::draw_size_message() {
    char text[128];
    snprintf(text, sizeof text, "vrn718 needs a terminal of at least %dx%d; this one is %dx%d",
             con::kColumns, kLeastRows, COLS, LINES);
    std::vector<std::string> rows_of_text;
    std::string line;
    for (const char* word = strtok(text, " "); word; word = strtok(nullptr, " ")) {
        if (!line.empty() && static_cast<int>(line.size() + 1 + strlen(word)) > COLS) {
            rows_of_text.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
    }
    rows_of_text.push_back(line);
    int top = std::max(0, (LINES - static_cast<int>(rows_of_text.size())) / 2);
    for (size_t i = 0; i < rows_of_text.size(); ++i) {
        int length = static_cast<int>(rows_of_text[i].size());
        int x = COLS > length ? (COLS - length) / 2 : 0;
        mvwaddnstr(stdscr, top + static_cast<int>(i), x, rows_of_text[i].c_str(), COLS - x);
    }
}

void TerminalFrontEnd::show_cursor(CursorVisibility visibility) {
    if (visibility == cursor_visibility_) return;
    cursor_visibility_ = visibility;
    // Not every terminal has a block cursor of its own; the usual cursor will do then.
    if (curs_set(static_cast<int>(visibility)) == ERR && visibility == CursorVisibility::kBlock)
        curs_set(static_cast<int>(CursorVisibility::kUnderline));
    // A terminal that sets the cursor's shape when asked (terminfo's Ss, xterm's DECSCUSR) gets
    // the PC's: a blinking underline, and a blinking block while a raw capture waits. Its usual
    // cursor (often a block) would hide the current key's first character and the capture's cue.
    if (visibility == CursorVisibility::kHidden) return;
    write_all(terminfo_with_number("Ss", visibility == CursorVisibility::kBlock
                                             ? kBlinkingBlockShape
                                             : kBlinkingUnderlineShape));
}

KeyEvent TerminalFrontEnd::next_key() {
    KeyEvent key;
    take_key(-1, &key);
    return key;
}

bool TerminalFrontEnd::next_key_within(int ms, KeyEvent* key) {
    return take_key(ms, key);
}

bool TerminalFrontEnd::take_key(int timeout_ms, KeyEvent* key) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        present();
        if (input_.empty()) {
            int left = -1;
            if (timeout_ms >= 0)
                left = static_cast<int>(
                    std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                          deadline - std::chrono::steady_clock::now())
                                          .count()));
            Input input = read_input(left);
            if (input == Input::kStop) {
                *key = KeyEvent{};
                key->stop = true;
                return true;
            }
            if (input == Input::kNothing) return false;
        }
        KeyDecoder::Decoded decoded = decoder_->decode(input_, true);
        // A sequence arrives in one piece; what has not come within the Esc time-out is not part
        // of it (a lone Esc, Alt+O).
        while (decoded.result == KeyDecoder::Result::kNeedMore)
            decoded = decoder_->decode(input_, read_input(esc_delay_ms_) == Input::kBytes);
        input_.erase(input_.begin(), input_.begin() + decoded.used);
        if (decoded.result != KeyDecoder::Result::kKey) continue;
        if (decoded.key.mouse == MouseClick::kNone) {
            *key = decoded.key;
            return true;
        }
        if (!mouse_on_) continue;  // clicks were not asked for
        decoded.key.mouse_y += first_row_;
        *key = with_double_click(decoded.key);
        return true;
    }
}

KeyEvent TerminalFrontEnd::with_double_click(KeyEvent click) {
    auto now = std::chrono::steady_clock::now();
    bool twice = last_click_.mouse == MouseClick::kClick && last_click_.mouse_x == click.mouse_x &&
                 last_click_.mouse_y == click.mouse_y &&
                 now - last_click_time_ < std::chrono::milliseconds(kDoubleClickMs);
    if (twice) {
        click.mouse = MouseClick::kDoubleClick;
        last_click_ = {};
    } else {
        last_click_ = click;
        last_click_time_ = now;
    }
    return click;
}

TerminalFrontEnd::Input TerminalFrontEnd::read_input(int timeout_ms) {
    for (;;) {
        if (stop_signal()) return Input::kStop;
        pollfd fds[3] = {
            {STDIN_FILENO, POLLIN, 0}, {resize_pipe[0], POLLIN, 0}, {stop_wake_fd(), POLLIN, 0}};
        int ready = poll(fds, 3, timeout_ms);
        if (ready == 0) return Input::kNothing;
        if (ready < 0) continue;  // a signal: its byte is in a pipe
        if (fds[1].revents && take_signals()) draw();
        if (stop_signal()) return Input::kStop;
        if (fds[0].revents & POLLIN) {
            uint8_t bytes[256];
            ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n > 0) {
                input_.insert(input_.end(), bytes, bytes + n);
                return Input::kBytes;
            }
            // Readable with nothing to read: the terminal has gone, as SIGHUP says.
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) request_stop(SIGHUP);
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            request_stop(SIGHUP);
        }
        if (stop_signal()) return Input::kStop;
        if (timeout_ms >= 0) return Input::kNothing;
    }
}

bool TerminalFrontEnd::take_signals() {
    bool resized = false;
    char byte;
    while (read(resize_pipe[0], &byte, 1) == 1) resized = true;
    if (resized) {
        winsize size;
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) resizeterm(size.ws_row, size.ws_col);
        clearok(curscr, TRUE);  // what the terminal shows after a resize is anyone's guess
        sent_valid_ = false;
    }
    return resized;
}

void TerminalFrontEnd::ring_bell() {
    beep();
}

void TerminalFrontEnd::speaker(int hz) {
    if (vt_speaker_)
        ioctl(STDOUT_FILENO, KIOCSOUND, hz > 0 ? kSpeakerClockHz / hz : 0);
    else if (hz > 0)
        beep();
}

}  // namespace platform
