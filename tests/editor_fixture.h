// SPDX-License-Identifier: GPL-3.0-or-later
// What the editor tests share: reading the edit line and its cursor, counting beeps, and running
// an editor on its own on the start-up screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "support/program_test.h"

class EditorTest : public ProgramTest {
  protected:
    // The 61 columns of the edit line (screen row 14, columns 10 to 70), trailing blanks cut.
    static std::string edit_line() {
        std::string line = text_at(10, 14, 61);
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }
    // The cursor's column inside the edit line, 1 to 61; 0 when it is not on the edit line.
    static int edit_column() {
        if (con::cursor_screen_y() != 14) return 0;
        return con::cursor_screen_x() - 9;
    }
    static std::string panel_content(int length) { return text_at(10, 17, length); }

    int beeps() {
        int count = 0;
        for (const platform::Tone& tone : tones())
            if (tone == platform::Tone{2400, 100}) ++count;
        return count;
    }

    // Brings the program up to the navigator on A0, so that a test can set the counters and then
    // call an editor itself; the keys pressed afterwards go to that editor.
    void start_on_a0() { run_until_keys_run_out(); }

    // n distinct printable characters from '!' on, repeating after 90.
    static std::vector<uint8_t> text_of_length(int n) {
        std::vector<uint8_t> text;
        text.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) text.push_back(static_cast<uint8_t>('!' + i % 90));
        return text;
    }
    static std::string as_string(const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
};
