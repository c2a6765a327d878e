// SPDX-License-Identifier: GPL-3.0-or-later
// The help a user sees in a real terminal, the map given on the command line, and the name
// prompts' Tab and folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/temp_dir.h"

namespace {

using e2e::ProgramRun;
using e2e::TmuxSession;

// Checks, in a real terminal, the help box and help screen, a map file named on the command line,
// and Tab completion at the file name prompt. The tests that need files make a working folder
// first, fill it by relative names and only then start the program, so that both see the same
// folder. Each then sends keys and waits for the text they should bring. Most end by leaving the
// program and reading its exit status from the "EXIT=" line.
constexpr char kIdleText[] = "Press 'ALT+X' to quit | Press Enter key to edit";

// The name is relative, so a WorkingTempDir must exist before the call. The text is written byte
// for byte, control characters included.
void write_text_file(const std::string& name, const std::string& text) {
    write_file(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// The help box's rows, its borders included.
std::string help_box(TmuxSession& session) {
    // Six rows of 65 cells, each closed by a newline, so that two states of the box can be
    // compared as one string and a failure prints it as a block.
    std::string text;
    for (int row = 19; row <= 24; ++row) text += session.text_at(8, row, 65) + "\n";
    return text;
}

TEST(HelpEndToEnd, TheAsciiEditorsBoxAndTheHelpScreenNameTheEditorsKeys) {
    TmuxSession session;
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    // Kept to compare with the box once the editor has closed.
    std::string key_map_box = help_box(session);
    EXPECT_NE(key_map_box.find("Write(ALT+W)"), std::string::npos) << key_map_box;

    session.send_keys({"M-a"});
    ASSERT_TRUE(session.wait_for_text("Edit ASCII code mode")) << session.text();
    // The box is awaited apart from the status line, as help_box reads the screen once and could
    // still find the old rows.
    ASSERT_TRUE(session.wait_for_text("Return(ALT+A)")) << session.text();
    std::string box = help_box(session);
    for (const char* entry :
         {"Delay     (ALT+D)", "Layer Sep (ALT+E)", "Return  (F10)", "All keys (F1)"})
        EXPECT_NE(box.find(entry), std::string::npos) << entry << "\n" << box;
    // Writing belongs to the key map, so its entry must be gone while the editor is open.
    EXPECT_EQ(box.find("ALT+W"), std::string::npos) << box;

    // The H gives the editor content and a moved cursor, so the checks after the help can tell
    // whether both were kept.
    session.send_keys({"H", "F1"});
    ASSERT_TRUE(session.wait_for_text("Press any key to close the help")) << session.text();
    std::string screen = session.text();
    for (const char* line :
         {"Both line editors", "Alt+D     store a delay", "Alt+E     layer separator",
          "F10       done, keep it", "Esc       capture a key", "F10       quit, as Alt+X"})
        EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;

    // Any key closes it and leaves the editor as it was; F10 then keeps what was typed.
    session.send_keys({"Space"});
    ASSERT_TRUE(session.wait_for_text("Edit ASCII code mode")) << session.text();
    EXPECT_EQ(help_box(session), box);
    EXPECT_EQ(session.text_at(10, 14, 2), "H ");
    EXPECT_EQ(session.cursor(), std::make_pair(11, 14));
    session.send_keys({"F10"});
    ASSERT_TRUE(session.wait_for_text("A0 (ASCII code)")) << session.text();
    EXPECT_EQ(help_box(session), key_map_box);
    // The same F10 that ended the editor now quits, and it asks first because the H is unsaved.
    session.send_keys({"F10"});
    ASSERT_TRUE(session.wait_for_text("Quit without saving? (Y/N)")) << session.text();
    session.send_keys({"y"});
    EXPECT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
}

// "vrn718 till.txt" opens the screen on the map, and Alt+S offers its name.
TEST(HelpEndToEnd, AMapFileAsTheOnlyArgumentIsLoadedAndOffered) {
    WorkingTempDir dir;
    // The doubled backslash puts a backslash and an r into the file, not a carriage return: the
    // map's own text form spells Enter that way.
    write_text_file("till.txt", "A0 ascii \"PLU 1001\\r\"\n");
    TmuxSession session(ProgramRun{.arguments = "till.txt"});
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    ASSERT_TRUE(session.wait_for_text("A0 (ASCII code)")) << session.text();
    EXPECT_EQ(session.text_at(10, 17, 8), "PLU 1001");
    session.send_keys({"M-s"});
    ASSERT_TRUE(session.wait_for_text("Input file name: till.txt")) << session.text();
    // While the prompt is open, row 24, the last row of the help box, names the folder.
    EXPECT_NE(session.text_at(8, 24, 65).find(" Folder: " + dir.path() + " "), std::string::npos)
        << session.text();
    session.send_keys({"Escape"});
    ASSERT_TRUE(session.wait_until([&] { return session.text_at(1, 25, 47) == kIdleText; }))
        << session.text();
    // A map just loaded has no unsaved changes, so Alt+X ends the program without a question.
    session.send_keys({"M-x"});
    EXPECT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
}

// The folder is left empty, so the name matches no file and the program ends with status 2 before
// any screen is awaited.
TEST(HelpEndToEnd, ANameThatIsNeitherACommandNorAFileIsStillRefused) {
    WorkingTempDir dir;
    TmuxSession session(ProgramRun{.arguments = "till.txt"});
    EXPECT_TRUE(session.wait_for_text("unknown command 'till.txt'")) << session.text();
    EXPECT_TRUE(session.wait_for_text("EXIT=2")) << session.text();
}

// Tab completes as a shell does: the one name that matches, a folder's with '/', what several
// begin with, then the list of them on the status line until the next key.
TEST(HelpEndToEnd, TabCompletesTheNameAndListsTheChoices) {
    WorkingTempDir dir;
    ASSERT_EQ(mkdir("shop", 0755), 0);
    write_text_file("shop/till-front.txt", "A0 ascii \"a\"\n");
    write_text_file("shop/till-back.txt", "A0 ascii \"b\"\n");
    // The name holds a real escape sequence. Listed as it is, it would change the terminal's
    // colour, so the list must show '?' in place of the Esc byte.
    write_text_file("shop/till-\x1b[31m.txt", "");
    TmuxSession session;
    ASSERT_TRUE(session.wait_for_text(kIdleText)) << session.text();
    // Only "shop" begins with s, so the first Tab gives "shop/". The second adds "till-", which
    // all three names share, and the third can add nothing and lists them.
    session.send_keys({"M-l", "s", "Tab"});
    ASSERT_TRUE(session.wait_for_text("Input file name: shop/")) << session.text();
    session.send_keys({"Tab"});
    ASSERT_TRUE(session.wait_for_text("Input file name: shop/till-")) << session.text();
    session.send_keys({"Tab"});
    ASSERT_TRUE(session.wait_for_text("till-?[31m.txt  till-back.txt  till-front.txt"))
        << session.text();
    // The f leaves one match, so this Tab completes the whole name.
    session.send_keys({"f", "Tab"});
    ASSERT_TRUE(session.wait_for_text("Input file name: shop/till-front.txt")) << session.text();
    session.send_keys({"Enter"});
    ASSERT_TRUE(session.wait_for_text("Load data OK!")) << session.text();
    session.send_keys({"x"});
    ASSERT_TRUE(session.wait_for_text("A0 (ASCII code)")) << session.text();
    session.send_keys({"M-x"});
    EXPECT_TRUE(session.wait_for_text("EXIT=0")) << session.text();
}

}  // namespace
