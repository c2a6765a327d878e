// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in one process: scripted keys, the virtual screen and the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/terminal/clock.h"
#include "platform/terminal/scripted_frontend.h"

class ProgramTest : public ::testing::Test {
  public:
    // Gives a cell a kind and content before the program starts.
    static void set_key(int row, int col, uint8_t kind, const std::vector<uint8_t>& content);
    static std::vector<uint8_t> content_of(int row, int col);
    // Fills keys that hold nothing, from K4 backwards, with ASCII content until the key map leaves
    // `left` bytes of keypad memory.
    static void use_memory_until(int left);

  protected:
    void SetUp() override;
    void TearDown() override;

    void press(std::initializer_list<const char*> names) { keys_.add_keys(names); }
    // Runs `check` at the moment the program waits for the key after those pressed so far.
    void then(std::function<void()> check) { keys_.add_check(std::move(check)); }
    // Alt+X. On a key map changed since it was last saved, loaded, written or read out the
    // program asks first, and Y drops the changes.
    void quit(bool map_changed);
    // Runs the program on the keys pressed so far, started on `start_map` when given; it must end
    // on its own with Alt+X.
    void run_program(const char* start_map = nullptr);
    // Runs the program until the keys run out; the screen stays as the program left it while it
    // waited for the next key.
    void run_until_keys_run_out();

    // The windows that start-up creates, for tests that call a command without the program.
    static void create_screen_windows();

    // Screen text and colours, 1-based screen coordinates.
    static std::string text_at(int col, int row, int length);
    static uint8_t attr_at(int col, int row);
    static uint8_t char_at(int col, int row);
    // The number after "Keyboard memory left : ".
    static int memory_counter();
    static std::string status_line();

    std::vector<platform::Tone>& tones() { return platform::tone_log(); }

    platform::ScriptedFrontEnd keys_;
    platform::VirtualClock clock_;
};
