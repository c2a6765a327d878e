#include "platform/terminal.h"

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

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/terminal_keys.h"

namespace platform {
namespace {

constexpr char kSizeMessage[] = "vrn718 needs a terminal of at least 80x25";
constexpr int kEscDelayMs = 25;
constexpr long kSpeakerClockHz = 1193180;  // the PC timer that drives the speaker

// What the signal handlers need, kept where a handler may reach it.
SCREEN* the_screen = nullptr;
int signal_pipe[2] = {-1, -1};
termios saved_termios;
char restore_sequence[256];
size_t restore_length = 0;
volatile sig_atomic_t terminal_taken = 0;
volatile sig_atomic_t speaker_is_vt = 0;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
struct sigaction saved_end_actions[std::size(kEndSignals)];
struct sigaction saved_fatal_actions[std::size(kFatalSignals)];

// Only async-signal-safe calls: the byte tells the key wait which signal came.
void notice_signal(int sig) {
    int saved_errno = errno;
    unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t written = write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

// Gives the terminal back with the escape sequences prepared at start, then hands the signal to
// the handler there was before (the usual course, or a sanitizer's report).
void restore_on_fatal_signal(int sig) {
    if (terminal_taken) {
        if (speaker_is_vt) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
        [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, restore_sequence, restore_length);
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    }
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
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        install_handler(kEndSignals[i], notice_signal, SA_RESTART, &saved_end_actions[i]);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        install_handler(kFatalSignals[i], restore_on_fatal_signal, 0, &saved_fatal_actions[i]);
}

void restore_signal_handlers() {
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        sigaction(kEndSignals[i], &saved_end_actions[i], nullptr);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &saved_fatal_actions[i], nullptr);
}

// The sequences endwin would send, gathered now because a signal handler cannot ask curses.
void prepare_restore_sequence() {
    restore_length = 0;
    for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        const char* sequence = tigetstr(capability);
        if (!sequence || sequence == reinterpret_cast<char*>(-1)) continue;
        size_t length = strlen(sequence);
        if (restore_length + length > sizeof restore_sequence) break;
        memcpy(restore_sequence + restore_length, sequence, length);
        restore_length += length;
    }
}

// The PC's colour numbers (blue is 1, red 4) in curses' order (red is 1, blue 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short curses_colour(int pc_colour) {
    return static_cast<short>(kCursesColour[pc_colour & 7] + (pc_colour & 8));
}

// Grey on black, the PC's own colours, is pair 0, which curses lets only assume_default_colors
// set; the other pairs are numbered around it.
short pair_number(int foreground, int background, int colours) {
    return static_cast<short>((background * colours + foreground) ^ 7);
}

// How many colours the screen shows with: 16 (every pair of foreground and background), 8
// (bright foregrounds in bold), or 0.
int set_up_colours() {
    if (!has_colors() || start_color() == ERR) return 0;
    int colours = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16
                  : COLORS >= 8 && COLOR_PAIRS >= 64 ? 8
                                                     : 0;
    if (colours == 0) return 0;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < colours; ++foreground)
            if (short pair = pair_number(foreground, background, colours))
                init_pair(pair, curses_colour(foreground), curses_colour(background));
    return colours;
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
        pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("cannot set up the terminal: ") + strerror(errno);
        return false;
    }
    // Before curses starts, so that it leaves these signals to us.
    install_signal_handlers();
    the_screen = newterm(nullptr, stdout, stdin);
    if (!the_screen) {
        restore_signal_handlers();
        close(signal_pipe[0]);
        close(signal_pipe[1]);
        const char* term = getenv("TERM");
        *error = std::string("cannot use the terminal type '") + (term ? term : "") + "'";
        return false;
    }
    if (!getenv("ESCDELAY")) set_escdelay(kEscDelayMs);
    raw();  // Ctrl+C, Ctrl+S, Ctrl+Z ... are keys like any other
    noecho();
    nonl();  // Enter reads as 0x0D
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);  // the waiting is done in poll, which also hears the signals
    intrflush(stdscr, FALSE);
    typeahead(-1);  // keys typed ahead must not hold back the screen
    prepare_restore_sequence();
    colours_ = set_up_colours();
    for (int c = 0; c < 256; ++c)
        glyph_fits_[c] =
            wcwidth(static_cast<wchar_t>(cp437_to_unicode(static_cast<uint8_t>(c)))) == 1;
    vt_speaker_ = ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
    speaker_is_vt = vt_speaker_;
    terminal_taken = 1;
    started_ = true;
    fits_ = true;
    sent_valid_ = false;
    cursor_visibility_ = -1;
    pending_.clear();
    return true;
}

void TerminalFrontEnd::stop() {
    if (!started_) return;
    started_ = false;
    if (vt_speaker_) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
    endwin();
    terminal_taken = 0;
    delscreen(the_screen);
    the_screen = nullptr;
    restore_signal_handlers();
    close(signal_pipe[0]);
    close(signal_pipe[1]);
    signal_pipe[0] = signal_pipe[1] = -1;
}

void TerminalFrontEnd::present() {
    take_signals();
    draw();
}

void TerminalFrontEnd::draw() {
    bool fits = LINES >= con::kRows && COLS >= con::kColumns;
    if (fits != fits_) {
        fits_ = fits;
        sent_valid_ = false;
    }
    if (!sent_valid_) werase(stdscr);
    if (!fits_) {
        if (!sent_valid_) draw_size_message();
        show_cursor(0);
    } else {
        const con::Screen& screen = con::screen();
        for (int row = 0; row < con::kRows; ++row) {
            for (int col = 0; col < con::kColumns; ++col) {
                con::Cell cell = screen.cells[row][col];
                if (sent_valid_ && sent_[row][col] == cell) continue;
                draw_cell(row, col, cell);
                sent_[row][col] = cell;
            }
        }
        int x = con::cursor_screen_x();
        int y = con::cursor_screen_y();
        if (x >= 1 && x <= con::kColumns && y >= 1 && y <= con::kRows) wmove(stdscr, y - 1, x - 1);
        show_cursor(screen.cursor_shape.is_block() ? 2 : 1);
    }
    sent_valid_ = true;
    wrefresh(stdscr);
}

void TerminalFrontEnd::draw_cell(int row, int col, con::Cell cell) {
    int foreground = cell.attr & 0x0F;
    int background = (cell.attr >> 4) & 0x07;
    attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colours_ == 16) {
        pair = pair_number(foreground, background, 16);
    } else {
        if (foreground & 8) attrs |= A_BOLD;
        if (colours_ == 8)
            pair = pair_number(foreground & 7, background, 8);
        else if (background != 0)
            attrs |= A_REVERSE;
    }
    // An ERR for the bottom-right cell only says that the cursor could not move on past it.
    if (utf8_ && glyph_fits_[cell.ch]) {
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

void TerminalFrontEnd::draw_size_message() {
    int length = static_cast<int>(sizeof kSizeMessage - 1);
    int x = COLS > length ? (COLS - length) / 2 : 0;
    mvwaddnstr(stdscr, LINES / 2, x, kSizeMessage, COLS - x);
}

void TerminalFrontEnd::show_cursor(int visibility) {
    if (visibility == cursor_visibility_) return;
    cursor_visibility_ = visibility;
    // Not every terminal has a block cursor of its own; the usual cursor will do then.
    if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
}

KeyEvent TerminalFrontEnd::next_key() {
    for (;;) {
        present();
        int codes[4] = {read_code(true)};
        int count = 1;
        // Esc with a letter is Alt+letter, and a UTF-8 character comes in up to four bytes; either
        // arrives in one piece.
        if (codes[0] == 0x1B || (codes[0] >= 0x80 && codes[0] <= 0xFF)) {
            while (count < 4) {
                int code = read_code(false);
                if (code == ERR) break;
                codes[count++] = code;
            }
        }
        DecodedKey decoded =
            decode_key(std::span<const int>(codes, static_cast<size_t>(count)), utf8_);
        for (int i = count - 1; i >= decoded.used; --i) pending_.push_front(codes[i]);
        if (decoded.is_key) return decoded.key;
    }
}

int TerminalFrontEnd::read_code(bool wait) {
    if (!pending_.empty()) {
        int code = pending_.front();
        pending_.pop_front();
        return code;
    }
    for (;;) {
        int code = wgetch(stdscr);
        if (code != ERR) return code;
        if (!wait) return ERR;
        wait_for_input();
    }
}

void TerminalFrontEnd::wait_for_input() {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) return;  // a signal: its byte is read on the next round
    if (fds[1].revents && take_signals()) draw();
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) end_by_signal(SIGHUP);
    int available = 0;
    if ((fds[0].revents & POLLIN) && ioctl(STDIN_FILENO, FIONREAD, &available) == 0 &&
        available == 0)
        end_by_signal(SIGHUP);  // readable with nothing to read: the terminal has gone
}

bool TerminalFrontEnd::take_signals() {
    bool resized = false;
    int end_signal = 0;
    unsigned char sig;
    while (read(signal_pipe[0], &sig, 1) == 1) {
        if (sig == SIGWINCH)
            resized = true;
        else if (!end_signal)
            end_signal = sig;
    }
    if (end_signal) end_by_signal(end_signal);
    if (resized) {
        winsize size;
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) resizeterm(size.ws_row, size.ws_col);
        clearok(curscr, TRUE);  // what the terminal shows after a resize is anyone's guess
        sent_valid_ = false;
    }
    return resized;
}

void TerminalFrontEnd::end_by_signal(int sig) {
    stop();
    exit(128 + sig);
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
