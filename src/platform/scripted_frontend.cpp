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
        keys_.push_back(key);
    }
}

KeyEvent ScriptedFrontEnd::next_key() {
    ++presents_;
    if (keys_.empty()) throw ScriptExhausted{};
    KeyEvent key = keys_.front();
    keys_.pop_front();
    return key;
}

}  // namespace platform
