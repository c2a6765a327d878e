// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/scripted_frontend.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void ScriptedFrontEnd::add_keys(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        KeyEvent key;
        if (!key_from_name(name, &key)) {
            fprintf(stderr, "unknown key name in a test script: %s\n", name);
            abort();
        }
        script_.emplace_back(key);
    }
}

KeyEvent ScriptedFrontEnd::next_key() {
    KeyEvent key;
    take_key(false, &key);
    return key;
}

// The limit itself is ignored; when this gives false, `key` is left unwritten.
bool ScriptedFrontEnd::next_key_within(int, KeyEvent* key) {
    return take_key(true, key);
}

bool ScriptedFrontEnd::take_key(bool pauses_end_the_wait, KeyEvent* key) {
    // One present per call, however many pauses and checks are passed.
    ++presents_;
    for (;;) {
        if (script_.empty()) throw ScriptExhausted{};
        // Moved out and popped before it is used, so a check may itself add steps or ask for a key
        // without meeting itself again.
        auto step = std::move(script_.front());
        script_.pop_front();
        if (auto* found = std::get_if<KeyEvent>(&step)) {
            *key = *found;
            return true;
        }
        // With a pause and then "a" in the script, next_key gives "a"; a timed wait gives false
        // and leaves "a" for the next call.
        if (std::holds_alternative<Pause>(step)) {
            if (pauses_end_the_wait) return false;
            continue;
        }
        std::get<std::function<void()>>(step)();
    }
}

}  // namespace platform
