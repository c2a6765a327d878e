/*
 * Replays keys and checks from one queue, so a check runs between the keys added before and after
 * it.
 */
#include "platform/scripted_frontend.h"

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
        script_.push_back(key);
    }
}

KeyEvent ScriptedFrontEnd::next_key() {
    ++presents_;
    for (;;) {
        if (script_.empty()) throw ScriptExhausted{};
        auto step = std::move(script_.front());
        // The step leaves the queue before it runs, so a check may itself add steps.
        script_.pop_front();
        if (auto* key = std::get_if<KeyEvent>(&step)) return *key;
        std::get<std::function<void()>>(step)();
    }
}

}  // namespace platform
