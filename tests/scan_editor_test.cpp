// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <utility>
#include <vector>

#include "core/model/keymap.h"
#include "editor_fixture.h"
#include "editors/scan_editor.h"
#include "platform/ports/ports.h"
#include "support/sim_keypad.h"

namespace {

// A keyboard controller that hands out a fixed byte stream on port 0x60 and records what the
// capture writes to the interrupt mask and to port 0x61. Polling it with nothing left fails the
// test instead of waiting for ever.
class ScriptedController : public platform::PortBackend {
  public:
    explicit ScriptedController(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    uint8_t in(uint16_t port) override {
        switch (port) {
            case platform::kPortStatus:
                if (next_ == bytes_.size()) throw platform::ScriptExhausted{};
                block_cursor_while_waiting.push_back(con::screen().cursor_shape.is_block());
                status_while_waiting.clear();
                for (const con::Cell& cell : con::screen().cells[24])
                    status_while_waiting += static_cast<char>(cell.ch);
                status_while_waiting.erase(status_while_waiting.find_last_not_of(' ') + 1);
                return 0x01;
            case platform::kPortData:
                return bytes_[next_++];
            case platform::kPortIrqMask:
                return irq_mask_;
            case platform::kPortSystemControl:
                return system_control_;
            default:
                return 0;
        }
    }
    void out(uint16_t port, uint8_t value) override {
        if (port == platform::kPortIrqMask) irq_mask_writes.push_back(irq_mask_ = value);
        if (port == platform::kPortSystemControl)
            system_control_writes.push_back(system_control_ = value);
    }
    size_t bytes_left() const { return bytes_.size() - next_; }

    std::vector<uint8_t> irq_mask_writes;
    std::vector<uint8_t> system_control_writes;
    std::vector<bool> block_cursor_while_waiting;
    std::string status_while_waiting;

  private:
    std::vector<uint8_t> bytes_;
    size_t next_ = 0;
    uint8_t irq_mask_ = 0xB8;
    uint8_t system_control_ = 0x30;
};

class ScanEditor : public EditorTest {
  protected:
    void TearDown() override {
        platform::set_port_backend(nullptr);
        EditorTest::TearDown();
    }
    // Opens the scan-code editor on A0, presses `keys`, leaves it and returns A0's content;
    // `stores` tells whether the keys leave A0 with a content, which the quit must drop.
    std::vector<uint8_t> typed(std::initializer_list<const char*> keys, bool stores) {
        press({"Alt+N"});
        press(keys);
        press({"Alt+N"});
        quit(stores);
        run_program();
        return content_of(0, 0);
    }
};

using Bytes = std::vector<uint8_t>;

struct TypedCase {
    const char* key;
    Bytes stored;
};

// Names the case in test names and failure messages.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.key;
}

const TypedCase kTypedCases[] = {
    {"a", {0x1C}},
    {"A", {0x1C}},
    {"!", {0x16}},
    {"~", {0x0E}},
    {"f", {0x2B}},
    {"*", {0x3E}},
    {"Space", {0x29}},
    {"Ctrl+A", {0x1C}},
    // Tab and Enter are typed like the other keys: the codes a capture of them gives.
    {"Alt+D", {0xE3}},
    {"Alt+E", {0xE2}},
    {"Tab", {0x0D}},
    {"Enter", {0x5A}},
    {"Alt+X", {}},
    {"0x81", {}},
    {"0xE2", {}},
    // Alt with a key the editor has no use for: Esc and that key typed together (tmux within
    // its escape-time), the capture of the key.
    {"Alt+F5", {0x03}},
    {"Alt+Up", {0xE0, 0x75}},
    {"Alt+Q", {0x15}},
};

class ScanEditorTyped : public ScanEditor, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(ScanEditorTyped, TypedCharactersBecomeTheSet2CodeOfTheirKey) {
    const TypedCase& c = GetParam();
    EXPECT_EQ(typed({c.key}, !c.stored.empty()), c.stored) << c.key;
    EXPECT_EQ(beeps(), 0) << c.key;
}

INSTANTIATE_TEST_SUITE_P(Each, ScanEditorTyped, ::testing::ValuesIn(kTypedCases));

TEST_F(ScanEditor, TheLineAndThePanelShowTheLabels) {
    press({"Alt+N", "a", "Alt+D", "Alt+E", "f"});
    then([] {
        EXPECT_EQ(edit_line(), "(A) D1S Se/ (F)");
        EXPECT_EQ(edit_column(), 17);
    });
    press({"Left", "Left"});
    then([] { EXPECT_EQ(edit_column(), 9); });
    press({"Ins"});
    then([] {
        EXPECT_EQ(status_line(),
                  "Edit scan code mode |  Press 'ATL+N' to return                  |  OVL");
    });
    press({"Ins"});
    then([] {
        EXPECT_EQ(status_line(),
                  "Edit scan code mode |  Press 'ATL+N' to return                  |  INS");
    });
    press({"Alt+N"});
    run_until_keys_run_out();
    EXPECT_EQ(text_at(10, 16, 14), "A0 (Scan code)");
    EXPECT_EQ(panel_content(16), "(A) D1S Se/ (F) ");
    EXPECT_EQ(memory_counter(), 3453);
}

struct CaptureCase {
    const char* what;
    Bytes stream;
    Bytes stored;
};

// Names the case in test names and failure messages.
void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.what;
}

const CaptureCase kCaptureCases[] = {
    {"Up", {0xE0, 0x48}, {0xE0, 0x75}},
    {"right Ctrl", {0xE0, 0x1D}, {0xE0, 0x14}},
    {"keypad Enter", {0xE0, 0x1C}, {0xE0, 0x5A}},
    {"Print Screen", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, PRTSC_CODE}},
    {"Pause", {0xE1, 0x1D}, {0xE0, 0x68}},
    {"keypad *", {0x37}, {0x7C}},
    {"Esc", {0x01}, {0x76}},
    {"left Shift", {0x2A}, {0x12}},
    {"F", {0x21}, {BREAK_PREFIX}},
    {"Tab", {0x0F}, {0x0D}},
    {"Enter", {0x1C}, {0x5A}},
    {"F7", {0x41}, {0x83}},
    {"F11", {0x57}, {0x78}},
    // What is not a make code never ends a capture: the release of the Esc that started it,
    // an acknowledge, an extended break, the extra shift, a 0 byte.
    {"Up after noise",
     {0x81, 0xFA, 0xE0, 0xC8, 0xE0, 0x2A, 0x00, 0xE0, 0x00, 0xE0, 0x48},
     {0xE0, 0x75}},
};

class ScanEditorCapture : public ScanEditor, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(ScanEditorCapture, EscCapturesTheNextKeyFromTheController) {
    const CaptureCase& c = GetParam();
    ScriptedController controller(c.stream);
    platform::set_port_backend(&controller);
    EXPECT_EQ(typed({"Esc"}, !c.stored.empty()), c.stored) << c.what;
    EXPECT_EQ(controller.bytes_left(), 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Each, ScanEditorCapture, ::testing::ValuesIn(kCaptureCases));

// After Esc the status line says that the next key is taken, whichever it is; the editor's text
// comes back with the mode it is in.
class ScanEditorCaptureStatus : public ScanEditor, public ::testing::WithParamInterface<bool> {};

TEST_P(ScanEditorCaptureStatus, TheStatusLineTellsOfTheCapture) {
    const std::string kInsert =
        "Edit scan code mode |  Press 'ALT+N' to return                  |  INS";
    const std::string kOverwrite =
        "Edit scan code mode |  Press 'ATL+N' to return                  |  OVL";
    const bool overwrite = GetParam();
    ScriptedController controller({0x1E});
    platform::set_port_backend(&controller);
    press({"Alt+N"});
    if (overwrite) press({"Ins"});
    press({"Esc"});
    then([&] {
        EXPECT_EQ(controller.status_while_waiting,
                  "Capture |  Press the key to store: the next key is taken, Esc too");
        EXPECT_EQ(status_line(), overwrite ? kOverwrite : kInsert);
        EXPECT_EQ(edit_line(), "(A)");
    });
    press({"Alt+N"});
    quit(true);
    run_program();
}

INSTANTIATE_TEST_SUITE_P(InsertAndOverwrite, ScanEditorCaptureStatus, ::testing::Bool());

TEST_F(ScanEditor, TheCaptureMasksTheKeyboardInterruptAndAcknowledgesEachByte) {
    ScriptedController controller({0x81, 0xE0, 0x2A, 0xE0, 0x48});
    platform::set_port_backend(&controller);
    press({"Alt+N", "Esc"});
    run_until_keys_run_out();
    EXPECT_EQ(controller.irq_mask_writes, (Bytes{0xBA, 0xB8}));
    Bytes pulses;
    for (int i = 0; i < 5; ++i) pulses.insert(pulses.end(), {0xB0, 0x30});
    EXPECT_EQ(controller.system_control_writes, pulses);
    EXPECT_EQ(controller.block_cursor_while_waiting, std::vector<bool>(5, true));
    EXPECT_FALSE(con::screen().cursor_shape.is_block());
    EXPECT_EQ(edit_line(), "0E0 UpA");
}

TEST_F(ScanEditor, UnmaskingClearsTheBitWhateverItWas) {
    ScriptedController controller({0x1E});
    platform::set_port_backend(&controller);
    controller.out(platform::kPortIrqMask, 0xFF);
    press({"Alt+N", "Esc"});
    run_until_keys_run_out();
    EXPECT_EQ(controller.irq_mask_writes, (Bytes{0xFF, 0xFF, 0xFD}));
}

// The two bytes of an extended key pass the checks one by one.
const char* const kLimitText = "INS   |  Programmed characters exceed the limit (255)!";

struct PrefixCase {
    const char* what;
    int length;
    int left;
    Bytes added;
    int beeps;
    const char* status;
};

// Names the case in test names and failure messages.
void PrintTo(const PrefixCase& c, std::ostream* os) {
    *os << c.what;
}

const PrefixCase kPrefixCases[] = {
    {"254 bytes", 254, 1000, {0xE0}, 0, kLimitText},
    {"255 bytes", 255, 1000, {}, 0, kLimitText},
    {"one byte free", 10, 1, {0xE0}, 1, nullptr},
    {"no byte free", 10, 0, {}, 1, nullptr},
};

class ScanEditorPrefix : public ScanEditor, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(ScanEditorPrefix, AnExtendedKeyMayKeepOnlyItsPrefix) {
    Bytes up = {0xE0, 0x48};
    const PrefixCase& c = GetParam();
    Bytes content(static_cast<size_t>(c.length), 0x1C);
    set_key(0, 0, SCAN_CODE, content);
    use_memory_until(c.left);
    ScriptedController controller(up);
    platform::set_port_backend(&controller);
    start_on_a0();
    press({"Esc", "Alt+N"});
    enter_scan_window(0, 0);
    content.insert(content.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(content_of(0, 0), content) << c.what;
    EXPECT_EQ(memory_counter(), c.left - static_cast<int>(c.added.size())) << c.what;
    EXPECT_EQ(beeps(), c.beeps) << c.what;
    EXPECT_EQ(controller.bytes_left(), 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Each, ScanEditorPrefix, ::testing::ValuesIn(kPrefixCases));

TEST_F(ScanEditor, TheLimitTextStaysAfterARefusedSecondByte) {
    set_key(0, 0, SCAN_CODE, Bytes(254, 0x1C));
    ScriptedController controller({0xE0, 0x48});
    platform::set_port_backend(&controller);
    press({"Alt+N", "Esc"});
    run_until_keys_run_out();
    EXPECT_EQ(status_line(), "INS   |  Programmed characters exceed the limit (255)!");
    EXPECT_EQ(edit_line().substr(56), "0E0");
}

// Through the simulated controller the capture takes the next key pressed on the console, as
// the set-1 codes a PC keyboard sends for it, modifiers first.
struct ConsoleCase {
    const char* key;
    Bytes stored;
};

// Names the case in test names and failure messages.
void PrintTo(const ConsoleCase& c, std::ostream* os) {
    *os << c.key;
}

const ConsoleCase kConsoleCases[] = {
    {"Up", {0xE0, 0x75}},    {"PrtSc", {0xE0, PRTSC_CODE}},
    {"Pause", {0xE0, 0x68}}, {"RCtrl", {0xE0, 0x14}},
    {"KP*", {0x7C}},         {"Shift", {0x12}},
    {"A", {0x12}},  // Shift and then A: the Shift is taken
    {"F12", {0x07}},         {"Esc", {0x76}},
};

class ScanEditorConsole : public ScanEditor, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ScanEditorConsole, CapturesKeysPressedOnTheConsoleThroughTheSimulatedController) {
    const ConsoleCase& c = GetParam();
    SimKeypad keypad;
    EXPECT_EQ(typed({"Esc", c.key}, !c.stored.empty()), c.stored) << c.key;
}

INSTANTIATE_TEST_SUITE_P(Each, ScanEditorConsole, ::testing::ValuesIn(kConsoleCases));

TEST_F(ScanEditor, WhatFollowsACapturedKeyDoesNotReachTheNextCapture) {
    SimKeypad keypad;
    press({"Alt+N", "Esc", "Pause", "Esc", "a"});
    then([] { EXPECT_EQ(edit_line(), "0E0 Brk (A)"); });
    press({"b", "Alt+N"});  // and the console reads on as before
    run_until_keys_run_out();
    EXPECT_EQ(content_of(0, 0), (Bytes{0xE0, 0x68, 0x1C, 0x32}));
}

}  // namespace
