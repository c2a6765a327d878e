#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/tmux_session.h"

namespace {

using e2e::ProgramRun;
using e2e::TmuxSession;

constexpr char kStatusText[] = "Press 'ALT+X' to quit | Press Enter key to edit";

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
    EXPECT_EQ(session.text_at(16, 5, 46), "║   A0 B0    C0 D0 E0 F0 G0    H0 I0 J0 K0   ║");
    EXPECT_EQ(session.text_at(16, 12, 1), "╚");
    EXPECT_EQ(session.text_at(8, 19, 8), "╔═ Help ");
    const char* help_lines[] = {
        "║  Load  (ALT+L)     ASCII-code(ALT+A)      Edit   (Enter)      ║",
        "║  Save  (ALT+S)     Scan-code (ALT+N)      Read   (ALT+R)      ║",
        "║  Config(ALT+G)     Special   (ALT+P)      Write  (ALT+W)      ║",
        "║  Delay (ALT+D)     Layer Sep (ALT+E)      QUIT   (ALT+X)      ║",
    };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(session.text_at(8, 20 + i, 65), help_lines[i]);
    EXPECT_EQ(session.text_at(8, 24, 1), "╚");
    EXPECT_EQ(session.text_at(1, 25, 48), std::string(kStatusText) + " ");

    struct Colour {
        int col, row;
        uint8_t attr;
    } colours[] = {
        {39, 1, 0x0E},  {80, 1, 0x0E},   // title, yellow on black
        {1, 2, 0x2F},   {80, 2, 0x2F},   // counter line, white on green
        {1, 3, 0x1B},   {40, 13, 0x1B},  // main window, light cyan on blue
        {16, 4, 0x1F},  {61, 12, 0x1F},  // key map frame, white on blue
        {20, 5, 0x9B},  {21, 5, 0x9B},   // A0, the current key, blinks
        {23, 5, 0x1B},                   // B0 does not
        {11, 20, 0x1F}, {8, 24, 0x1F},   // help box
        {1, 25, 0x2F},  {80, 25, 0x2F},  // status line, white on green
    };
    for (const Colour& c : colours)
        EXPECT_EQ(session.pc_attr_at(c.col, c.row), c.attr) << c.col << "," << c.row;
    EXPECT_EQ(session.cursor(), std::make_pair(20, 5));
}

TEST(Terminal, RightMovesTheHighlight) {
    TmuxSession session;
    ASSERT_TRUE(started(session));
    session.send_keys({"Right"});
    EXPECT_TRUE(session.wait_until([&] { return session.pc_attr_at(23, 5) == 0x9B; }));
    EXPECT_EQ(session.pc_attr_at(20, 5), 0x1B);
    EXPECT_EQ(session.cursor(), std::make_pair(23, 5));
}

TEST(Terminal, AltXEndsTheProgramAndGivesTheTerminalBack) {
    TmuxSession session;
    ASSERT_TRUE(started(session));
    session.send_keys({"M-x"});
    ASSERT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
    EXPECT_EQ(session.text().find("VRN-718"), std::string::npos) << session.text();
}

TEST(Terminal, EscAloneIsEscNotAltWithTheNextKey) {
    TmuxSession session;
    ASSERT_TRUE(started(session));
    session.send_keys({"Escape"});
    // Longer than the 25 ms in which an Esc may still turn into Alt+letter.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    session.send_keys({"x"});
    EXPECT_FALSE(session.wait_for_text("EXIT=", 300)) << "Esc then x must not quit";
    session.send_keys({"Escape", "x"});
    EXPECT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
}

TEST(Terminal, SignalsGiveTheTerminalBack) {
    struct Case {
        int sig;
        const char* exit_text;
    } cases[] = {
        {SIGTERM, "EXIT=143"}, {SIGINT, "EXIT=130"}, {SIGHUP, "EXIT=129"}, {SIGABRT, "EXIT=134"}};
    for (const Case& c : cases) {
        TmuxSession session;
        ASSERT_TRUE(started(session));
        pid_t pid = session.program_pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.sig), 0);
        EXPECT_TRUE(session.wait_for_text(c.exit_text)) << c.exit_text << "\n" << session.text();
        EXPECT_EQ(session.text().find("VRN-718"), std::string::npos) << c.exit_text;
    }
}

TEST(Terminal, SmallTerminalGetsAMessageUntilItIsLargeEnough) {
    ProgramRun run;
    run.width = 30;
    run.height = 20;
    TmuxSession session(run);
    // Broken at blanks to fit 30 columns.
    ASSERT_TRUE(session.wait_for_text("vrn718 needs a terminal of at")) << session.text();
    EXPECT_NE(session.text().find("least 80x24; this one is 30x20"), std::string::npos)
        << session.text();
    EXPECT_EQ(session.text().find("VRN-718"), std::string::npos);

    session.resize(80, 25);
    ASSERT_TRUE(started(session)) << session.text();
    EXPECT_EQ(session.text().find("needs a terminal"), std::string::npos) << session.text();
    EXPECT_EQ(session.text_at(39, 1, 7), "VRN-718");
    EXPECT_EQ(session.pc_attr_at(20, 5), 0x9B);
}

TEST(Terminal, EightColourTerminalShowsBrightColoursInBold) {
    ProgramRun run;
    run.term = "screen";  // 8 colours, 64 pairs
    TmuxSession session(run);
    ASSERT_TRUE(started(session));
    EXPECT_EQ(session.pc_attr_at(39, 1), 0x0E);
    EXPECT_EQ(session.pc_attr_at(1, 2), 0x2F);
    EXPECT_EQ(session.pc_attr_at(1, 3), 0x1B);
    EXPECT_EQ(session.pc_attr_at(20, 5), 0x9B);
    EXPECT_EQ(session.pc_attr_at(1, 25), 0x2F);
}

TEST(Terminal, WithoutUnicodeLinesComeFromTheTerminalsLineDrawing) {
    ProgramRun run;
    run.locale = "C";
    TmuxSession session(run);
    ASSERT_TRUE(started(session));
    auto cells = session.cells();
    ASSERT_GE(cells.size(), 4u);
    ASSERT_GE(cells[3].size(), 61u);
    EXPECT_TRUE(cells[3][15].line_drawing);
    EXPECT_EQ(cells[3][15].glyph, "l");  // upper left corner
    EXPECT_EQ(cells[3][16].glyph, "q");  // horizontal line
    EXPECT_EQ(cells[3][60].glyph, "k");  // upper right corner
    EXPECT_EQ(session.text_at(39, 1, 7), "VRN-718");
}

}  // namespace
