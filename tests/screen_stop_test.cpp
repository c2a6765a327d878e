// SPDX-License-Identifier: GPL-3.0-or-later
// A stop event from the front end (the program is asked to end) wherever the screen waits for a
// key: every reader ends on it and the program returns, asking for no key after it.
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/key_event.h"
#include "screen/input.h"
#include "support/case_names.h"
#include "support/program_test.h"

namespace {

platform::KeyEvent stop_event() {
    platform::KeyEvent stop = {};
    stop.stop = true;
    return stop;
}

struct StopCase {
    std::vector<const char*> keys;  // to the wait that the stop ends
};

class ScreenStop : public ProgramTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ScreenStop, EndsTheProgramWithoutAnotherKey) {
    for (const char* key : GetParam().keys) press({key});
    keys_.add_key(stop_event());
    run_program();  // fails if the program asks for a key after the stop
    // The stop stays: every read after it is the stop again.
    EXPECT_EQ(get_key(), KEY_STOP) << key_names(GetParam().keys);
    EXPECT_EQ(get_key(), KEY_STOP) << key_names(GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(EveryWait, ScreenStop,
                         ::testing::Values(StopCase{{}}, StopCase{{"Alt+A", "H"}},
                                           StopCase{{"Alt+N"}}, StopCase{{"Alt+P"}},
                                           StopCase{{"Alt+G"}}, StopCase{{"Alt+L", "k"}},
                                           StopCase{{"Alt+S"}}, StopCase{{"Alt+W"}},
                                           StopCase{{"Alt+R"}}, StopCase{{"F1"}},
                                           StopCase{{"Alt+A", "H", "Alt+A", "Alt+X"}}));

}  // namespace
