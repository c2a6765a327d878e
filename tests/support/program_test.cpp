// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/program_test.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/model/keymap.h"
#include "core/navigator/keypad_commands.h"
#include "core/navigator/navigator.h"
#include "files/name_prompt.h"
#include "platform/terminal/console.h"
#include "platform/terminal/frontend.h"
#include "screen/windows.h"

// Runs the program inside the test process against scripted keys, a virtual screen and a virtual
// clock. SetUp() puts the shared global state back to its start values and installs the fixture's
// front end and clock. A test then queues keys and checks, and one of the run methods starts the
// program, which consumes them until it ends or the script throws ScriptExhausted. The screen
// readers look at the virtual screen that is left.
void ProgramTest::SetUp() {
    reset_keymap();
    map_file_name[0] = 0;
    // As at program start: no window exists until start-up creates it.
    title_win_handler = main_win_handler = status_bar_handler = enter_box_handler =
        main_counter_handler = 0;
    con::reset();
    platform::tone_log().clear();
    platform::set_frontend(&keys_);
    platform::set_clock(&clock_);
    // Alt+W reads back as at program start, but writes no backup unless a test asks for one
    // (with a state folder of its own).
    pipeline::WriteChecks checks;
    checks.no_backup = true;
    set_write_checks(checks);
}

void ProgramTest::TearDown() {
    // The front end and the clock are members of this fixture, so the platform must let go of them
    // before they are destroyed.
    platform::set_frontend(nullptr);
    platform::set_clock(nullptr);
}

void ProgramTest::create_screen_windows() {
    title_win_handler = create_title_window();
    main_win_handler = create_main_window();
    status_bar_handler = create_status_bar();
    main_counter_handler = create_main_counter_bar();
    set_active_window(main_win_handler);
}

// Only queues keys; the run comes later. The check must be queued between the two presses, so that
// it runs while the program waits for the answer to its question.
void ProgramTest::quit(bool map_changed) {
    press({"Alt+X"});
    if (!map_changed) return;
    then([] { EXPECT_EQ(status_line(), "Quit without saving? (Y/N)"); });
    press({"y"});
}

void ProgramTest::run_program(const char* start_map) {
    try {
        vrn718_main(start_map);
    } catch (const platform::ScriptExhausted&) {
        FAIL() << "the program asked for a key after the script ended";
    }
}

// Here the exception is the expected end, and a normal return of the program is the failure.
void ProgramTest::run_until_keys_run_out() {
    try {
        vrn718_main();
        FAIL() << "the program ended before the script did";
    } catch (const platform::ScriptExhausted&) {
    }
}

void ProgramTest::set_key(int row, int col, uint8_t kind, const std::vector<uint8_t>& content) {
    KEYMAP& key = gKey[row][col];
    key.attr = kind;
    // Clears the whole array first, so that a shorter content leaves nothing of a longer one
    // behind it. The content must fit keyvalue.
    memset(key.keyvalue, 0, sizeof key.keyvalue);
    if (!content.empty()) memcpy(key.keyvalue, content.data(), content.size());
}

void ProgramTest::use_memory_until(int left) {
    for (int row = MAX_ROW - 1; row >= 0; --row) {
        for (int col = MAX_COL; col >= 0; --col) {
            int more = content_memory_left(gKeymapSet) - left;
            // Leaves only the inner loop; the remaining rows each stop here at once, since nothing
            // more is taken.
            if (more <= 0) break;
            if (gKey[row][col].attr != NO_DEFINE || content_length(gKey[row][col]) > 0) continue;
            // Takes what is still to be used up, at most MAX_CONTENT per key, so the last key
            // filled gets just the remainder.
            set_key(row, col, ASCII_CODE,
                    std::vector<uint8_t>(static_cast<size_t>(std::min(more, MAX_CONTENT)), 'm'));
        }
    }
    ASSERT_EQ(content_memory_left(gKeymapSet), left) << "not enough free keys";
}

std::vector<uint8_t> ProgramTest::content_of(int row, int col) {
    const KEYMAP& key = gKey[row][col];
    return {key.keyvalue, key.keyvalue + content_length(key)};
}

std::string ProgramTest::text_at(int col, int row, int length) {
    std::string text;
    for (int i = 0; i < length; ++i)
        text += static_cast<char>(con::screen().cells[row - 1][col - 1 + i].ch);
    return text;
}

uint8_t ProgramTest::attr_at(int col, int row) {
    return con::screen().cells[row - 1][col - 1].attr;
}
uint8_t ProgramTest::char_at(int col, int row) {
    return con::screen().cells[row - 1][col - 1].ch;
}

int ProgramTest::memory_counter() {
    std::string line = text_at(1, 2, 80);
    const std::string prefix = "Keyboard memory left : ";
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    // atoi stops at the first character after the number, and gives 0 when no number follows the
    // prefix.
    return atoi(line.c_str() + prefix.size());
}

std::string ProgramTest::status_line() {
    std::string line = text_at(1, 25, 80);
    // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return line.substr(0, line.find_last_not_of(' ') + 1);
}
