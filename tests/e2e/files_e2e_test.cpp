// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "screen/colours.h"
#include "support/temp_dir.h"

namespace {

using e2e::TmuxSession;

constexpr char kIdleText[] = "Press 'ALT+X' to quit | Press Enter key to edit";

// The program starts in a folder of its own, so the names typed at the prompts land there.
class FilesEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(session_.wait_for_text(kIdleText)) << session_.text(); }

    // Types "Hi" into A0 with the ASCII editor.
    void give_a0_content() {
        session_.send_keys({"M-a"});
        ASSERT_TRUE(session_.wait_for_text("Edit ASCII code mode")) << session_.text();
        session_.send_keys({"H", "i", "M-a"});
        ASSERT_TRUE(session_.wait_for_text("A0 (ASCII code)")) << session_.text();
    }
    void clear_a0() {
        session_.send_keys({"DC"});
        ASSERT_TRUE(session_.wait_for_text("A0 (No define)")) << session_.text();
    }
    void expect_a0_read_back() {
        ASSERT_TRUE(session_.wait_for_text("A0 (ASCII code)")) << session_.text();
        EXPECT_EQ(session_.text_at(10, 17, 3), "Hi ");
        EXPECT_EQ(session_.text_at(1, 2, 28), "Keyboard memory left : 3455 ");
        // The current cell, with content.
        EXPECT_EQ(session_.pc_attr_at(20, 5), BLINKING_BLUE_ON_LIGHT_GREY);
    }
    // Waits for a message, answers it and waits for the navigator's text. The pane's text loses
    // the blanks at the ends of its rows, so the message is compared whole on its row.
    void acknowledge(const std::string& message, int timeout_ms = 3000) {
        int length = static_cast<int>(message.size());
        ASSERT_TRUE(session_.wait_until([&] { return session_.text_at(1, 25, length) == message; },
                                        timeout_ms))
            << session_.text();
        session_.send_keys({"x"});
        ASSERT_TRUE(session_.wait_for_text(kIdleText)) << session_.text();
    }

    // "Write to file OK!", then, after a key, where the file went: as many lines as it takes,
    // each waiting for a key.
    void acknowledge_saved(const std::string& name) {
        acknowledge_message("Write to file OK!  | Press any key to continue!");
        const std::string press_any_key = " | Press any key to continue";
        const size_t room = 79 - press_any_key.size();
        std::string rest = "Written to " + dir_.path() + "/" + name;
        for (; rest.size() > room; rest = rest.substr(room))
            acknowledge_message(rest.substr(0, room) + press_any_key);
        acknowledge(rest + press_any_key);
    }
    void acknowledge_message(const std::string& message) {
        int length = static_cast<int>(message.size());
        ASSERT_TRUE(session_.wait_until([&] { return session_.text_at(1, 25, length) == message; }))
            << session_.text();
        session_.send_keys({"x"});
    }

    WorkingTempDir dir_;
    TmuxSession session_;
};

TEST_F(FilesEndToEnd, SaveThenLoadBringsTheKeyBack) {
    give_a0_content();
    session_.send_keys({"M-s"});
    ASSERT_TRUE(session_.wait_for_text("Save to file  |  Input file name:")) << session_.text();
    session_.send_keys({"k", "e", "y", "s"});
    ASSERT_TRUE(session_.wait_for_text("Input file name: keys")) << session_.text();
    EXPECT_EQ(session_.cursor(), std::make_pair(39, 25));
    session_.send_keys({"Enter"});
    acknowledge_saved("keys");
    EXPECT_EQ(read_file("keys").size(), 516u + 2);

    clear_a0();
    EXPECT_EQ(session_.text_at(1, 2, 28), "Keyboard memory left : 3457 ");
    session_.send_keys({"M-l", "k", "e", "y", "s", "Enter"});
    acknowledge("Load data OK!  | Press any key to continue ");
    expect_a0_read_back();
}

// A device is no file to save into: refused before anything is written.
TEST_F(FilesEndToEnd, AFailedSaveSaysSo) {
    session_.send_keys({"M-s", "/", "d", "e", "v", "/", "f", "u", "l", "l", "Enter"});
    acknowledge("Cannot open the file (not a regular file) | Press any key to continue");
    session_.send_keys({"M-l", "n", "o", "n", "e", "Enter"});
    acknowledge("Cannot open the file!!! (No such file or directory) | Press any key to continue");
    EXPECT_TRUE(dir_.names().empty());
}

TEST_F(FilesEndToEnd, WhatWasWrittenIntoTheKeypadIsReadBack) {
    give_a0_content();
    session_.send_keys({"M-w", "y"});
    // Each byte of the programming run waits 5 ms before it goes out.
    acknowledge("Program OK!  | Press any key to continue", 30000);
    clear_a0();
    session_.send_keys({"M-r"});
    ASSERT_TRUE(session_.wait_for_text("Read data from keyboard? Y/N")) << session_.text();
    session_.send_keys({"y"});
    acknowledge("Load data OK!  | Press any key to continue ");
    expect_a0_read_back();
}

// A name longer than the status line scrolls: its end and the cursor stay in view, and the file
// gets the whole name.
TEST_F(FilesEndToEnd, ALongNameScrollsOnTheStatusLine) {
    give_a0_content();
    std::string name = "till-front-counter-";
    while (name.size() < 56) name += "x";
    name += ".txt";
    session_.send_keys({"M-s"});
    ASSERT_TRUE(session_.wait_for_text("Save to file  |  Input file name:")) << session_.text();
    for (char c : name) {
        char key[2] = {c, 0};
        session_.send_keys({key});
    }
    // 45 characters fit behind the prompt, the cursor in the last column.
    ASSERT_TRUE(session_.wait_until([&] {
        return session_.text_at(35, 25, 45) == name.substr(name.size() - 45);
    })) << session_.text();
    EXPECT_EQ(session_.cursor(), std::make_pair(80, 25));
    EXPECT_EQ(session_.text_at(1, 25, 34), "Save to file  |  Input file name: ");
    session_.send_keys({"Enter"});
    acknowledge_saved(name);
    EXPECT_EQ(dir_.names(), std::vector<std::string>{name});
    // Saved: nothing to lose.
    session_.send_keys({"M-x"});
    EXPECT_TRUE(session_.wait_for_text("EXIT=0")) << session_.text();
}

TEST_F(FilesEndToEnd, QuittingWithUnsavedChangesAsksFirst) {
    give_a0_content();
    session_.send_keys({"M-x"});
    ASSERT_TRUE(session_.wait_for_text("Quit without saving? (Y/N)")) << session_.text();
    session_.send_keys({"n"});
    ASSERT_TRUE(session_.wait_for_text(kIdleText)) << session_.text();
    EXPECT_EQ(session_.text_at(10, 16, 15), "A0 (ASCII code)");
    session_.send_keys({"M-x"});
    ASSERT_TRUE(session_.wait_for_text("Quit without saving? (Y/N)")) << session_.text();
    session_.send_keys({"y"});
    EXPECT_TRUE(session_.wait_for_text("EXIT=0")) << session_.text();
}

}  // namespace
