// SPDX-License-Identifier: GPL-3.0-or-later
// The front end of tests: keys come from a list of readable names; running out of keys throws
// ScriptExhausted, so a test never waits.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <variant>

#include "platform/terminal/frontend.h"

namespace platform {

struct ScriptExhausted {};

class ScriptedFrontEnd : public FrontEnd {
  public:
    // Adds keys by name; an unknown name is an error of the test and aborts.
    void add_keys(std::initializer_list<const char*> names);
    void add_key(const KeyEvent& key) { script_.emplace_back(key); }
    // A pause longer than any wait for a key: a key wait with a time limit (Esc, then a letter)
    // ends without one, next_key passes over it.
    void add_pause() { script_.emplace_back(Pause{}); }
    // Runs `check` when the program asks for the key after those added so far.
    void add_check(std::function<void()> check) { script_.emplace_back(std::move(check)); }

    KeyEvent next_key() override;
    bool next_key_within(int ms, KeyEvent* key) override;
    void present() override { ++presents_; }
    void ring_bell() override { ++bells_; }
    void speaker(int) override {}

    int presents() const { return presents_; }
    int bells() const { return bells_; }

  private:
    struct Pause {};
    // The next key, or false at a pause (taken) when `pauses_end_the_wait`.
    bool take_key(bool pauses_end_the_wait, KeyEvent* key);

    std::deque<std::variant<KeyEvent, Pause, std::function<void()>>> script_;
    int presents_ = 0;
    int bells_ = 0;
};

}  // namespace platform
