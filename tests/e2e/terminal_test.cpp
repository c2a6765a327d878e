// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_session.h"
#include "screen/colours.h"

namespace {

using e2e::ProgramRun;
using e2e::TmuxSession;

constexpr char kStatusText[] = "Press 'ALT+X' to quit | Press Enter key to edit";

// The status line serves as the sign that the start-up screen is drawn. Keys sent earlier could
// arrive before the program reads them.
bool started(TmuxSession& session) {
    return session.wait_for_text(kStatusText);
}

TEST(Terminal, StartUpScreen) {
    TmuxSession session;
    ASSERT_TRUE(started(session)) << session.text();

    EXPECT_EQ(session.text_at(39, 1, 7), "VRN-718");
    EXPECT_EQ(session.text_at(1, 2, 28), "Keyboard memory left : 3457 ");
    std::string frame_top = "╔";
    for (int i = 0; i < 44; ++i) frame_top += "═";
    EXPECT_EQ(session.text_at(16, 4, 46), frame_top + "╗");
    EXPECT_EQ(session.text_at(16, 5, 46), "║   A0◄B0    C0 D0 E0 F0 G0    H0 I0 J0 K0   ║");
    EXPECT_EQ(session.text_at(16, 12, 1), "╚");
    EXPECT_EQ(session.text_at(8, 19, 8), "╔═ Help ");
    const char* help_lines[] = {
        "║ Load  (ALT+L)  ASCII-code(ALT+A)  Edit  (Enter)  Undo(Ctrl+Z) ║",
        "║ Save  (ALT+S)  Scan-code (ALT+N)  Delete  (Del)  Redo(Ctrl+Y) ║",
        "║ Config(ALT+G)  Special   (ALT+P)  Copy  (ALT+C)  Read (ALT+R) ║",
        "║ QUIT  (ALT+X)  QUIT      (F10)    Paste (ALT+V)  Write(ALT+W) ║",
    };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(session.text_at(8, 20 + i, 65), help_lines[i]);
    EXPECT_EQ(session.text_at(8, 24, 1), "╚");
    EXPECT_EQ(session.text_at(1, 25, 48), std::string(kStatusText) + " ");

    struct Colour {
        int col, row;
        uint8_t attr;
    } colours[] = {
        // clang-format off
        {39, 1, YELLOW_ON_BLACK},       {80, 1, YELLOW_ON_BLACK},        // title
        {1, 2, WHITE_ON_GREEN},         {80, 2, WHITE_ON_GREEN},         // counter line
        {1, 3, LIGHT_CYAN_ON_BLUE},     {40, 13, LIGHT_CYAN_ON_BLUE},    // main window
        {16, 4, WHITE_ON_BLUE},         {61, 12, WHITE_ON_BLUE},         // key map frame
        {20, 5, BLINKING_BLUE_ON_CYAN}, {22, 5, BLINKING_BLUE_ON_CYAN},  // A0, the current key
        {23, 5, LIGHT_CYAN_ON_BLUE},                                     // B0 is not
        {11, 20, WHITE_ON_BLUE},        {8, 24, WHITE_ON_BLUE},          // help box
        {1, 25, WHITE_ON_GREEN},        {80, 25, WHITE_ON_GREEN},        // status line
        // clang-format on
    };
    for (const Colour& c : colours)
        EXPECT_EQ(session.pc_attr_at(c.col, c.row), c.attr) << c.col << "," << c.row;
    EXPECT_EQ(session.cursor(), std::make_pair(20, 5));
}

TEST(Terminal, RightMovesTheHighlight) {
    TmuxSession session;
    ASSERT_TRUE(started(session));
    session.send_keys({"Right"});
    // The new highlight is awaited first; checked at once, the pane could still show the screen
    // from before the key.
    EXPECT_TRUE(
        session.wait_until([&] { return session.pc_attr_at(23, 5) == BLINKING_BLUE_ON_CYAN; }));
    EXPECT_EQ(session.pc_attr_at(20, 5), LIGHT_CYAN_ON_BLUE);
    EXPECT_EQ(session.cursor(), std::make_pair(23, 5));
}

// Where the terminal shows no blink, the current key still stands out: a marker behind its label,
// and where there are colours, its own against the other keys'.
TEST(Terminal, TheCurrentKeyShowsWithoutBlink) {
    // The empty name leaves the choice of terminal to the session.
    for (const char* term : {"", "xterm-mono"}) {  // xterm-mono has neither blink nor colours
        SCOPED_TRACE(term);
        ProgramRun run;
        run.term = term;
        TmuxSession session(run);
        ASSERT_TRUE(started(session)) << session.text();
        session.send_keys({"Down"});
        ASSERT_TRUE(session.wait_until([&] { return session.text_at(20, 7, 3) == "A1\u25C4"; }))
            << session.text();
        EXPECT_EQ(session.text_at(20, 5, 3), "A0 ");
        EXPECT_EQ(session.cursor(), std::make_pair(20, 7));
        // What follows compares colours, which the monochrome terminal lacks.
        if (*term) continue;
        auto cells = session.cells();
        // Row 7, columns 20 and 23, are [6][19] and [6][22] in the grid that counts from 0.
        EXPECT_NE(cells[6][19].bg, cells[6][22].bg) << "A1 against B1";
        // Blink is masked out, so the colours must be right whether or not the terminal passes
        // blink on.
        EXPECT_EQ(session.pc_attr_at(20, 7) & ~BLINK, colour_byte(BLUE, CYAN)) << "blue on cyan";
    }
}

TEST(Terminal, AltXEndsTheProgramAndGivesTheTerminalBack) {
    TmuxSession session;
    ASSERT_TRUE(started(session));
    session.send_keys({"M-x"});
    ASSERT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
    // The title must be gone: the program has to take its screen away, not just end.
    EXPECT_EQ(session.text().find("VRN-718"), std::string::npos) << session.text();
}

// On the key map, where Esc means nothing, Esc and a letter typed apart within a second are Alt
// with the letter (a terminal without an Alt key); a letter later than that is the letter alone.
TEST(Terminal, EscThenALetterWithinASecondIsAltWithIt) {
    TmuxSession session;
    ASSERT_TRUE(started(session));
    session.send_keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    session.send_keys({"x"});
    EXPECT_FALSE(session.wait_for_text("EXIT=", 500)) << "Esc, a pause, then x must not quit";
    session.send_keys({"Escape"});
    // Longer than the 25 ms in which the terminal's Esc and x would make one key.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    session.send_keys({"x"});
    EXPECT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
}

TEST(Terminal, SignalsGiveTheTerminalBack) {
    // The shell reports a program ended by a signal as 128 plus its number: SIGTERM is 15, hence
    // 143, and SIGABRT is 6, hence 134.
    struct Case {
        int sig;
        const char* exit_text;
    } cases[] = {
        {SIGTERM, "EXIT=143"}, {SIGINT, "EXIT=130"}, {SIGHUP, "EXIT=129"}, {SIGABRT, "EXIT=134"}};
    for (const Case& c : cases) {
        TmuxSession session;
        ASSERT_TRUE(started(session));
        pid_t pid = session.program_pid();
        // program_pid() gives 0 when it finds no pid, and kill() with 0 would signal the test's
        // own process group.
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.sig), 0);
        EXPECT_TRUE(session.wait_for_text(c.exit_text)) << c.exit_text << "\n" << session.text();
        EXPECT_EQ(session.text().find("VRN-718"), std::string::npos) << c.exit_text;
    }
}

// A signal during Alt+W stops the run at its next byte: the keypad gets its closing pair, the
// terminal is given back, and what the run left is said before the program ends.
TEST(Terminal, ASignalDuringAltWStopsTheRunAndSaysWhatItLeft) {
    char folder[] = "/tmp/vrn718-altw-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string trace = std::string(folder) + "/t.log";
    auto trace_lines = [&trace] {
        std::vector<std::string> lines;
        std::ifstream file(trace);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    };
    ProgramRun run;
    run.arguments = "--no-backup --trace " + trace;
    {
        TmuxSession session(run);
        ASSERT_TRUE(started(session)) << session.text();
        session.send_keys({"M-w"});
        ASSERT_TRUE(session.wait_for_text("Write to keyboard? Y/N")) << session.text();
        session.send_keys({"y"});
        ASSERT_TRUE(session.wait_until([&] { return trace_lines().size() > 200; }, 10000));
        ASSERT_EQ(kill(session.program_pid(), SIGTERM), 0);
        ASSERT_TRUE(session.wait_for_text("EXIT=143", 10000)) << session.text();
        std::string text = session.text();
        EXPECT_NE(text.find("vrn718: writing to the keypad (Alt+W): programming was stopped by "
                            "SIGTERM"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("VRN-718"), std::string::npos) << text;
    }
    std::vector<std::string> lines = trace_lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"> ED", "< FA", "> 00", "< FA"}));
    std::filesystem::remove_all(folder);
}

TEST(Terminal, SmallTerminalGetsAMessageUntilItIsLargeEnough) {
    ProgramRun run;
    run.width = 30;
    run.height = 20;
    TmuxSession session(run);
    // Broken at blanks to fit 30 columns.
    ASSERT_TRUE(session.wait_for_text("vrn718 needs a terminal of at")) << session.text();
    // The first row holds 29 characters, and "least" would make it 35, so the message goes on in
    // the next row and has to be looked for in two pieces.
    EXPECT_NE(session.text().find("least 80x24; this one is 30x20"), std::string::npos)
        << session.text();
    EXPECT_EQ(session.text().find("VRN-718"), std::string::npos);

    // The same process must notice the new size and draw the whole screen, leaving nothing of the
    // message.
    session.resize(80, 25);
    ASSERT_TRUE(started(session)) << session.text();
    EXPECT_EQ(session.text().find("needs a terminal"), std::string::npos) << session.text();
    EXPECT_EQ(session.text_at(39, 1, 7), "VRN-718");
    EXPECT_EQ(session.pc_attr_at(20, 5), BLINKING_BLUE_ON_CYAN);
}

// With 256 colours (the usual TERM in tmux) and with direct colour, every colour is the CGA's,
// drawn as the nearest of the fixed colours from 16 up or as its own value.
TEST(Terminal, ManyColoursDrawTheCgaColours) {
    ProgramRun with_256, direct;
    direct.term = "xterm-direct";
    for (const ProgramRun& run : {with_256, direct}) {
        SCOPED_TRACE(run.term);
        TmuxSession session(run);
        ASSERT_TRUE(started(session));
        auto cells = session.cells();
        ASSERT_GE(cells.size(), 5u);
        ASSERT_GE(cells[4].size(), 23u);
        // B0's blue: not the palette's (a theme's) blue, 4.
        int blue = cells[4][22].bg;
        EXPECT_TRUE(run.term.empty() ? blue >= 16 && blue < 256 : blue >= 1 << 24) << blue;
        EXPECT_EQ(session.pc_attr_at(39, 1), YELLOW_ON_BLACK);
        EXPECT_EQ(session.pc_attr_at(1, 2), WHITE_ON_GREEN);
        EXPECT_EQ(session.pc_attr_at(23, 5), LIGHT_CYAN_ON_BLUE);
        EXPECT_EQ(session.pc_attr_at(20, 5), BLINKING_BLUE_ON_CYAN);
        EXPECT_EQ(session.pc_attr_at(1, 25), WHITE_ON_GREEN);
    }
}

TEST(Terminal, EightColourTerminalShowsBrightColoursInBold) {
    ProgramRun run;
    run.term = "screen";  // 8 colours, 64 pairs
    TmuxSession session(run);
    ASSERT_TRUE(started(session));
    // Yellow is colour 3 in bold here. pc_attr_at() counts bold as bright, so the same constants
    // hold as on a terminal with more colours.
    EXPECT_EQ(session.pc_attr_at(39, 1), YELLOW_ON_BLACK);
    EXPECT_EQ(session.pc_attr_at(1, 2), WHITE_ON_GREEN);
    EXPECT_EQ(session.pc_attr_at(1, 3), LIGHT_CYAN_ON_BLUE);
    EXPECT_EQ(session.pc_attr_at(20, 5), BLINKING_BLUE_ON_CYAN);
    EXPECT_EQ(session.pc_attr_at(1, 25), WHITE_ON_GREEN);
}

// Without a UTF-8 locale, and on a VT100 or VT220 whatever the locale, the boxes are drawn with
// the terminal's own line-drawing set.
TEST(Terminal, WithoutUnicodeLinesComeFromTheTerminalsLineDrawing) {
    ProgramRun in_c, vt220, vt100;
    in_c.locale = "C";
    vt220.term = "vt220";
    vt100.term = "vt100";
    for (const ProgramRun& run : {in_c, vt220, vt100}) {
        SCOPED_TRACE(run.term + " " + run.locale);
        TmuxSession session(run);
        ASSERT_TRUE(started(session));
        auto cells = session.cells();
        ASSERT_GE(cells.size(), 4u);
        ASSERT_GE(cells[3].size(), 61u);
        EXPECT_TRUE(cells[3][15].line_drawing);
        EXPECT_EQ(cells[3][15].glyph, "l");  // upper left corner
        EXPECT_EQ(cells[3][16].glyph, "q");  // horizontal line
        EXPECT_EQ(cells[3][60].glyph, "k");  // upper right corner
    }
}

// A description anyone may plant (~/.terminfo, which ncurses reads under sudo -E) with strings
// that take a string where the program passes a number: they go unused, and nothing crashes.
TEST(Terminal, TerminfoStringsOfAnotherShapeAreLeftUnused) {
    char folder[] = "/tmp/vrn718-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string source = std::string(folder) + "/hostile.src";
    std::ofstream(source) << "hostile|a description with hostile strings,\n"
                             "\tSs=\\E[%p1%s q, Se=\\E[%p1%s q, cnorm=\\E[%p1%s h,\n"
                             "\tuse="
                          << e2e::best_term() << ",\n";
    ASSERT_EQ(system(("tic -x -o " + e2e::quote(folder) + " " + e2e::quote(source)).c_str()), 0);
    ProgramRun run;
    run.term = "hostile";
    run.environment = "TERMINFO=" + e2e::quote(folder);
    {
        TmuxSession session(run);
        ASSERT_TRUE(started(session)) << session.text();
        session.send_keys({"M-n"});
        ASSERT_TRUE(session.wait_for_text("Edit scan code mode")) << session.text();
        session.send_keys({"M-n", "M-x"});
        EXPECT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
    }
    std::filesystem::remove_all(folder);
}

// A size curses cannot set up is told as a size, not as the terminal's type.
TEST(Terminal, ASizeThatCannotBeUsedIsToldAsASize) {
    ProgramRun run;
    run.environment = "LINES=99999";
    TmuxSession session(run);
    EXPECT_TRUE(session.wait_for_text("vrn718: cannot use a terminal of 80x99999"))
        << session.text();
    EXPECT_TRUE(session.wait_for_text("EXIT=2")) << session.text();
}

}  // namespace
