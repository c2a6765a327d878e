// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "files/snapshot.h"
#include "link/program.h"
#include "pipeline/write.h"
#include "platform/terminal/console.h"
#include "screen/windows.h"
#include "support/program_test.h"
#include "support/sim_keypad.h"

namespace {

constexpr const char* PROGRAM_OK = "Program OK!  | Press any key to continue";
// A programming run that failed; its reason comes after the next key.
constexpr const char* PROGRAM_ERROR =
    "Program error! programming failed | Press any key to continue";

using Bytes = std::vector<uint8_t>;

// Takes the left side by value, so it appends to a copy and leaves the caller's bytes alone.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes of the worked example: key 2 of kind 2 holding 1C 32, every other key empty. The
// same memory as the key-by-key sequence leaves, in two runs: the header, then the key table and
// the contents from 256 on.
Bytes worked_example_sequence() {
    Bytes bytes = {0xEB, 0x00, 0x00, 0xEA, 0xAA, 0x55, 0x03, 0x0F,  // the header
                   0xEB, 0x01, 0x00, 0xEA};                         // from the key table on
    Bytes entries(256, 0x00);  // two bytes for each of the 128 keys
    entries[4] = 0x22;         // key 2: kind 2, its content at 0x200
    return bytes + entries + Bytes{0x1C, 0x32, 0x00} + Bytes{0xED, 0x00};
}

class WriteKeypad : public ProgramTest {
  protected:
    // The old keypad is destroyed before the new one is built; assignment alone would have both
    // alive for a moment.
    void use_keypad(sim::Fault fault) {
        keypad_.reset();
        keypad_ = std::make_unique<SimKeypad>(fault);
    }

    // Alt+W, Y; `outcome` runs while the outcome waits for its key; then Alt+X.
    void program_keypad(std::function<void()> outcome) {
        // Only queues until run_program() at the end, so the key map has to be set before this is
        // called, and whatever `outcome` captures must live until it returns.
        press({"Alt+W", "y"});
        then(std::move(outcome));
        press({"Enter"});
        then([] { EXPECT_EQ(status_line(), IDLE_STATUS_TEXT); });
        press({"Alt+X"});
        run_program();
    }

    std::unique_ptr<SimKeypad> keypad_ = std::make_unique<SimKeypad>();
};

TEST_F(WriteKeypad, SendsTheWorkedExampleAndTheKeypadKeepsIt) {
    set_key(0, 0, SCAN_CODE, {0x1C, 0x32});
    program_keypad([this] {
        EXPECT_EQ(status_line(), PROGRAM_OK);
        EXPECT_EQ(tones(), (std::vector<platform::Tone>{{2400, 500}}));
    });
    // ... then the read-out request that reads it back.
    EXPECT_EQ(keypad_->sent(), worked_example_sequence() + Bytes({0xEC, 0x80}));
    Bytes answers = keypad_->received();
    answers.resize(worked_example_sequence().size() + 2);
    EXPECT_EQ(answers, Bytes(worked_example_sequence().size() + 2, 0xFA));
    sim::Memory kept = keypad_->file_memory();
    EXPECT_EQ(Bytes(kept.begin(), kept.begin() + 4), (Bytes{0xAA, 0x55, 0x03, 0x0F}));
    EXPECT_EQ(Bytes(kept.begin() + 260, kept.begin() + 262), (Bytes{0x22, 0x00}));
    EXPECT_EQ(Bytes(kept.begin() + 512, kept.begin() + 515), (Bytes{0x1C, 0x32, 0x00}));
    EXPECT_EQ(kept, programmed_memory(0x03, 0x0F, {{2, SCAN_CODE, {0x1C, 0x32}}}));
}

TEST_F(WriteKeypad, TheMemoryFileHoldsEveryKindAsTheKeypadStoresIt) {
    sysctrl = 0x83;  // bit 7 never reaches the keypad
    mcrctrl = 0x0D;
    // The values run from 1 to 0x60 and start over, so no 0 ends the content early and no 0xE0
    // brings in a conversion.
    Bytes long_content(255);
    for (int i = 0; i < 255; ++i)
        long_content[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 0x60 + 1);
    // Sized to push the next key over a bit 7 boundary: 779 + 116 + the closing 0 = 896 = 0x380.
    Bytes filler(116, 'f');
    set_key(0, 0, SCAN_CODE, long_content);              // key 2 at 512
    set_key(1, 0, SPECIAL_CODE, {NUM_LOCK_CODE});        // key 3, in its entry
    set_key(2, 0, ASCII_CODE, {'H', 'i'});               // key 4 at 768: 255 bytes took 256
    set_key(3, 0, SCAN_CODE, {0xE0, 0x88, 0x88, 0xE0});  // key 5 at 771
    set_key(0, 1, SCAN_CODE, {0x88, 0x1C});              // key 10 at 776
    set_key(1, 1, NO_DEFINE, {0xED});                    // key 11: kind 0 sends its first byte
    set_key(2, 1, ASCII_CODE, filler);                   // key 12 at 779
    set_key(3, 1, ASCII_CODE, {'x'});                    // key 13 at 896, which has bit 7 set
    set_key(4, 1, ASCII_CODE, {0xEB, 0xED, 0xEA});       // key 14 at 898: characters, not commands
    program_keypad([] { EXPECT_EQ(status_line(), PROGRAM_OK); });

    sim::Memory kept = keypad_->file_memory();
    auto at = [&kept](int address, int length) {
        return Bytes(kept.begin() + address, kept.begin() + address + length);
    };
    EXPECT_EQ(at(0, 4), (Bytes{0xAA, 0x55, 0x03, 0x0D}));
    EXPECT_EQ(at(256 + 2 * 2, 2), (Bytes{0x22, 0x00}));
    EXPECT_EQ(at(256 + 2 * 3, 2), (Bytes{0x10, NUM_LOCK_CODE}));
    EXPECT_EQ(at(256 + 2 * 4, 2), (Bytes{0x33, 0x00}));
    // The first entry byte has the kind in bits 4 and 5 and address bits 8 to 11 below it; the
    // second has the low seven address bits. Key 5 is kind 2 at 771 = 0x303, hence 0x23 0x03.
    EXPECT_EQ(at(256 + 2 * 5, 2), (Bytes{0x23, 0x03}));
    EXPECT_EQ(at(256 + 2 * 11, 2), (Bytes{0x00, 0xED}));
    // Address bit 7 moves to bit 6 of the first byte: kind 3 at 0x380 gives 0x33 | 0x40 = 0x73,
    // and the low seven bits are 0.
    EXPECT_EQ(at(256 + 2 * 13, 2), (Bytes{0x73, 0x00}));
    EXPECT_EQ(at(512, 256), long_content + Bytes{0});
    EXPECT_EQ(at(768, 3), (Bytes{'H', 'i', 0}));
    EXPECT_EQ(at(771, 5), (Bytes{0xE0, 0x7C, 0x88, 0xE0, 0}));  // only E0 88 changes
    EXPECT_EQ(at(776, 3), (Bytes{0x88, 0x1C, 0}));
    EXPECT_EQ(at(896, 2), (Bytes{'x', 0}));
    EXPECT_EQ(at(898, 4), (Bytes{0xEB, 0xED, 0xEA, 0}));
    // The expected content of key 5 is given already converted, 0xE0 0x7C.
    EXPECT_EQ(kept, programmed_memory(0x03, 0x0D,
                                      {{2, SCAN_CODE, long_content},
                                       {3, SPECIAL_CODE, {NUM_LOCK_CODE}},
                                       {4, ASCII_CODE, {'H', 'i'}},
                                       {5, SCAN_CODE, {0xE0, 0x7C, 0x88, 0xE0}},
                                       {10, SCAN_CODE, {0x88, 0x1C}},
                                       {11, NO_DEFINE, {0xED}},
                                       {12, ASCII_CODE, filler},
                                       {13, ASCII_CODE, {'x'}},
                                       {14, ASCII_CODE, {0xEB, 0xED, 0xEA}}}));
}

// Must stay above kFailureCases, whose initializer copies from it: objects in one source file are
// initialized in order of definition.
const Bytes kWorkedExample = worked_example_sequence();

struct FailureCase {
    const char* name;
    sim::Fault fault;
    Bytes sent;
    int64_t elapsed_ms;  // the pauses and waits of send_cmd, on the virtual clock; each
                         // answer comes 1 ms after its byte
    std::vector<std::pair<int, uint8_t>> kept;  // what the keypad took before the fault
};

// Names the case in test names and failure messages.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

const FailureCase kFailureCases[] = {
    {"nak:3", {sim::Fault::kNak, 3}, {0xEB, 0x00, 0x00, 0xED, 0x00}, int64_t{5} * (5 + 1), {}},
    {"absent", {sim::Fault::kAbsent, 0}, {0xEB, 0xED, 0x00}, int64_t{3} * (5 + 2999), {}},
    // Silent from the table entry of key 9 on: the entries before it, key 2's among them, are
    // kept.
    {"silent:32",
     {sim::Fault::kSilent, 32},
     Bytes(kWorkedExample.begin(), kWorkedExample.begin() + 32) + Bytes{0xED, 0x00},
     34 * 5 + 31 * 1 + 3 * 2999,
     {{256 + 4, 0x22}}},
    {"stuck", {sim::Fault::kStuck, 0}, {}, 0, {}},
};

class WriteKeypadFailures : public WriteKeypad,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteKeypadFailures, EveryFailureOfTheKeypadEndsInTheErrorTextAndAWorkingProgram) {
    const FailureCase& c = GetParam();
    use_keypad(c.fault);
    set_key(0, 0, SCAN_CODE, {0x1C, 0x32});
    int64_t started = 0;
    // Read inside the run, just before Alt+W, so that time spent on starting up is not counted.
    then([&] { started = clock_.now_us(); });
    press({"Alt+W", "y"});
    then([&] {
        EXPECT_EQ(status_line(), PROGRAM_ERROR) << c.name;
        // ... and the 500 ms of beep_ok.
        EXPECT_EQ(clock_.now_us() - started, (c.elapsed_ms + 500) * 1000) << c.name;
    });
    // Why, after the next key: the keypad's answer and the bytes that reached it.
    press({"x"});
    // The number sent includes the closing 0xED 0x00, the total is that of a full run: nak:3 reads
    // "5 of 785".
    then([&] {
        bool answered = c.fault.kind == sim::Fault::kNak;
        EXPECT_EQ(status_line(), std::string("The keypad ") +
                                     (answered ? "answered 0xFE" : "did not answer") + " (" +
                                     std::to_string(c.sent.size()) + " of " +
                                     std::to_string(kWorkedExample.size()) +
                                     " bytes sent) | Press any key to continue")
            << c.name;
    });
    // Still working: a raw capture in the scan-code editor takes the next key pressed.
    press({"Enter", "Right", "Alt+N", "Esc", "a", "Alt+N"});
    quit(true);
    run_program();
    EXPECT_EQ(keypad_->sent(), c.sent) << c.name;
    // 0x1C is the set 2 make code of the "a" pressed above, captured in the cell to the right of
    // the first.
    EXPECT_EQ(content_of(0, 1), (Bytes{0x1C})) << c.name;
    // Starts from a new keypad's memory, so any byte changed beyond those listed in the case fails
    // the test.
    sim::Memory kept = sim::new_keypad_memory();
    for (auto [address, byte] : c.kept) kept[static_cast<size_t>(address)] = byte;
    EXPECT_EQ(keypad_->file_memory(), kept) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Each, WriteKeypadFailures, ::testing::ValuesIn(kFailureCases));

// Every key number holds a content of its own kind: the spare cell 1 byte for its 62, the 66
// keypad cells, K5 among them, `total` bytes between them. Each content takes a 0 behind it in the
// keypad, 128 in all, so a count of 0 (total 3395) runs one byte past the last address.
void fill_every_key_number(int total) {
    ProgramTest::set_key(SPARE_ROW, SPARE_COL, ASCII_CODE, {'s'});
    int cells = KEYPAD_CELLS;
    for (int row = 0; row <= MAX_ROW; ++row) {
        for (int col = 0; col <= MAX_COL; ++col, --cells) {
            int length = std::min(MAX_CONTENT, total - (cells - 1));
            total -= length;
            ProgramTest::set_key(row, col, SCAN_CODE, Bytes(static_cast<size_t>(length), 0x1C));
        }
    }
}

// A map for Alt+W and for write alike: what it holds, and the reason both refuse it for ("" for
// a map they write), in the words after "Error,".
struct FitCase {
    const char* name;
    std::function<void()> make_map;
    const char* reason;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

const FitCase kFitCases[] = {
    {"fits",
     [] {
         ProgramTest::set_key(0, 0, SCAN_CODE, {0x1C, 0x32});
     },
     ""},
    {"exactly full", [] { ProgramTest::use_memory_until(0); }, ""},
    {"one byte over",
     [] {
         ProgramTest::use_memory_until(0);
         ProgramTest::set_key(0, 0, ASCII_CODE, {'a'});
     },
     "Keyboard memory left :-1"},
    // 62 x 57 bytes from 512 on, and 50 more: the last 0 at 4095, but 3521 bytes counted.
    {"the spare cell ending at the last address",
     [] {
         ProgramTest::set_key(SPARE_ROW, SPARE_COL, ASCII_CODE, Bytes(56, 's'));
         ProgramTest::set_key(0, 0, SCAN_CODE, Bytes(49, 0x1C));
     },
     "Keyboard memory left :-64"},
    {"every key number holding a content, one byte short of full",
     [] { fill_every_key_number(3394); }, ""},
    {"every key number holding a content, exactly full", [] { fill_every_key_number(3395); },
     "Key map exceeds keyboard memory by 1 byte"},
    // A kind above 3 (from a file or a read-out) does not fit the keypad's two bits.
    {"a kind above 3", [] { ProgramTest::set_key(2, 3, 7, {0x41}); },
     "Key D2 has kind 7 (0 to 3 only)"},
    {"a kind above 3 on the spare cell", [] { ProgramTest::set_key(SPARE_ROW, SPARE_COL, 4, {}); },
     "Key spare has kind 4 (0 to 3 only)"},
};

class WriteKeypadFit : public WriteKeypad, public ::testing::WithParamInterface<FitCase> {};

// Alt+W and the command line's write check the map alike: the same maps go to the keypad, the
// others are refused for the same reason before anything is sent. A refusal on the screen waits
// for a key, then the key map is back as it was: the cursor where it stood, no tone.
TEST_P(WriteKeypadFit, AltWAndWriteTakeTheSameMapsAndRefuseTheOthersForTheSameReason) {
    const FitCase& c = GetParam();
    c.make_map();
    const std::string reason = c.reason;
    pipeline::Outcome outcome;
    bool written = pipeline::check_fits(take_snapshot(gKeymapSet), &outcome);
    EXPECT_EQ(written, reason.empty()) << outcome.msg;
    if (!written) {
        EXPECT_EQ(outcome.status, pipeline::Status::kFile);
        EXPECT_EQ(outcome.msg,
                  "the keypad cannot hold the key map: " + reason + "; nothing was sent");
    }
    if (reason.empty()) {
        program_keypad([] { EXPECT_EQ(status_line(), PROGRAM_OK); });
        EXPECT_FALSE(keypad_->sent().empty());
        return;
    }
    int x = 0;
    int y = 0;
    then([&] {
        x = con::where_x();
        y = con::where_y();
    });
    press({"Alt+W"});
    then([&] { EXPECT_EQ(status_line(), "Error," + reason + " | Press any key to continue"); });
    press({"y"});
    then([&] {
        EXPECT_EQ(status_line(), IDLE_STATUS_TEXT);
        EXPECT_EQ(con::where_x(), x);
        EXPECT_EQ(con::where_y(), y);
    });
    press({"Alt+X"});
    run_program();
    EXPECT_TRUE(keypad_->sent().empty());
    EXPECT_TRUE(tones().empty());
}

INSTANTIATE_TEST_SUITE_P(Each, WriteKeypadFit, ::testing::ValuesIn(kFitCases));

// The last 0 of key 127, a spare key, at the keypad's last address.
TEST_F(WriteKeypad, AKeyMapEndingAtTheLastAddressIsWritten) {
    fill_every_key_number(3394);
    program_keypad([] { EXPECT_EQ(status_line(), PROGRAM_OK); });
    sim::Memory kept = keypad_->file_memory();
    EXPECT_EQ(kept[4094], 's');
    EXPECT_EQ(kept[4095], 0);
    EXPECT_EQ(Bytes(kept.begin(), kept.begin() + 4), (Bytes{0xAA, 0x55, 0x03, 0x0F}));
}

TEST(ContentEndAddress, CountsEachContentKeyWithItsZeroAndTheSpareCellForAllItsKeyNumbers) {
    struct Case {
        const char* name;
        int spare_length;
        uint8_t kind;
        int length;
        int end;
    } cases[] = {
        {"no content", 0, NO_DEFINE, 0, 512},
        {"a special code takes no content space", 0, SPECIAL_CODE, 1, 512},
        {"kind 0 with a stale byte takes none", 0, NO_DEFINE, 1, 512},
        {"one scan-code byte", 0, SCAN_CODE, 1, 514},
        {"255 bytes", 0, ASCII_CODE, 255, 768},
        {"up to the last address", 56, SCAN_CODE, 49, 4096},
        {"one past it", 56, SCAN_CODE, 50, 4097},
    };
    for (const Case& c : cases) {
        reset_keymap();
        if (c.spare_length) {
            gKey[SPARE_ROW][SPARE_COL].attr = ASCII_CODE;
            memset(gKey[SPARE_ROW][SPARE_COL].keyvalue, 's', static_cast<size_t>(c.spare_length));
        }
        gKey[0][0].attr = c.kind;
        memset(gKey[0][0].keyvalue, 0x1C, static_cast<size_t>(c.length));
        EXPECT_EQ(content_end_address(gKeymapSet), c.end) << c.name;
    }
}

// What the command line counts its progress and its "N of M bytes" against.
TEST_F(WriteKeypad, TheProgrammingLengthIsWhatTheSequenceSends) {
    struct Case {
        const char* name;
        int row, col;
        uint8_t kind;
        Bytes content;
    } cases[] = {
        {"no content", 0, 0, NO_DEFINE, {}},
        {"a special code", 0, 0, SPECIAL_CODE, {NUM_LOCK_CODE}},
        {"a scan-code key", 2, 3, SCAN_CODE, {0x1C, 0x32}},
        {"the spare cell, for each of its key numbers",
         SPARE_ROW,
         SPARE_COL,
         ASCII_CODE,
         {'a', 'b', 'c'}},
    };
    for (const Case& c : cases) {
        reset_keymap();
        set_key(c.row, c.col, c.kind, c.content);
        use_keypad({});
        LINK_PORT port = link_port(platform::port_backend());
        ASSERT_EQ(send_keymap(port, gKeymapSet, NO_PROGRAM_PROGRESS), 0xFA) << c.name;
        EXPECT_EQ(programming_length(gKeymapSet), static_cast<int>(keypad_->sent().size()))
            << c.name;
    }
    EXPECT_EQ(programming_length(gKeymapSet), 8 + 4 + 128 * 2 + 62 * (3 + 1) + 2);
}

TEST_F(WriteKeypad, AsksAgainUntilYOrN) {
    press({"Alt+W", "x"});
    then([] { EXPECT_EQ(status_line(), "Write to keyboard? Y/N"); });
    press({"Enter"});
    then([] { EXPECT_EQ(status_line(), "Write to keyboard? Y/N"); });
    press({"n"});
    then([this] {
        EXPECT_EQ(status_line(), IDLE_STATUS_TEXT);
        EXPECT_TRUE(keypad_->sent().empty());
    });
    press({"Alt+W", "q", "N"});
    then([this] { EXPECT_TRUE(keypad_->sent().empty()); });
    press({"Alt+W", "Y"});
    then([] { EXPECT_EQ(status_line(), PROGRAM_OK); });
    press({"Enter", "Alt+X"});
    run_program();
    EXPECT_EQ(keypad_->sent().size(), 8u + 4 + 128 * 2 + 2 + 2);  // and the read-back's request
}

// Notes each new text of the status line whenever the program shows the screen.
class StatusWatcher : public platform::ScriptedFrontEnd {
  public:
    // Notes the line before a key is taken as well, so a text that is up while the program waits
    // is seen even without a present().
    platform::KeyEvent next_key() override {
        note();
        return ScriptedFrontEnd::next_key();
    }
    void present() override {
        note();
        ScriptedFrontEnd::present();
    }
    std::vector<std::string> texts;

  private:
    void note() {
        std::string line;
        for (const con::Cell& cell : con::screen().cells[con::kRows - 1])
            line += static_cast<char>(cell.ch);
        // On a blank line find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        // Only a repeat of the latest text is dropped; one that comes back later, such as the idle
        // text, is noted again.
        if (texts.empty() || texts.back() != line) texts.push_back(line);
    }
};

// One phase's progress texts read back: the key codes counted (the write), the percentages and
// the seconds left, in the order shown.
struct PhaseTexts {
    std::vector<unsigned> key_codes;
    std::vector<int> percents;
    std::vector<long> seconds_left;
};

// Takes the texts of one phase from the front of `texts`: "Write key code : %u...  %d%%  %ld s
// left" for the write, "Verify ...  %d%%  %ld s left" for the read-back.
PhaseTexts take_phase(std::vector<std::string>* texts, bool write) {
    PhaseTexts phase;
    while (!texts->empty()) {
        unsigned codes = 0;
        int percent = 0;
        long left = 0;
        const std::string& text = texts->front();
        int matched =
            write ? sscanf(text.c_str(), "Write key code : %u...  %d%%  %ld s left", &codes,
                           &percent, &left)
                  : sscanf(text.c_str(), "Verify ...  %d%%  %ld s left", &percent, &left) + 1;
        if (matched != 3 || text.find(" s left") == std::string::npos) break;
        if (phase.key_codes.empty() || phase.key_codes.back() != codes)
            phase.key_codes.push_back(codes);
        phase.percents.push_back(percent);
        phase.seconds_left.push_back(left);
        texts->erase(texts->begin());
    }
    return phase;
}

struct ProgressCase {
    const char* name;
    sim::Fault fault;
    std::vector<unsigned> key_codes;  // each count the write shows, in order
    bool verified;                    // read back: verify texts, then "Program OK!"
    std::vector<std::string> after;   // what follows the progress
};

// Names the case in test names and failure messages.
void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.name;
}

const ProgressCase kProgressCases[] = {
    {"all taken", {}, {0, 1, 2, 3, 4, 5}, true, {PROGRAM_OK, IDLE_STATUS_TEXT}},
    // Key 3's second content byte is the 274th byte of the run: the header's 8, the 4 that open
    // the run from 256, the 256 entry bytes, key 2's 3 bytes and its 0, key 3's first byte.
    {"refused at key 3",
     {sim::Fault::kNak, 274},
     {0, 1, 2, 3, 4},
     false,
     {PROGRAM_ERROR, "The keypad answered 0xFE (276 of 277 bytes sent) | Press any key to continue",
      IDLE_STATUS_TEXT}},
};

class WriteKeypadProgress : public WriteKeypad,
                            public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(WriteKeypadProgress, EachPhaseShowsItsCountPercentageAndTimeLeft) {
    const std::vector<std::string> asked = {IDLE_STATUS_TEXT, "Write to keyboard? Y/N",
                                            "Program ..."};
    const ProgressCase& c = GetParam();
    use_keypad(c.fault);
    StatusWatcher watcher;
    platform::set_frontend(&watcher);
    set_key(0, 0, SCAN_CODE, {0x1C, 0x32, 0x21});
    set_key(1, 0, ASCII_CODE, {'o', 'k'});
    watcher.add_keys({"Alt+W", "y", "Enter"});
    if (c.fault.kind == sim::Fault::kNak) watcher.add_keys({"Enter"});  // past the reason
    watcher.add_keys({"Alt+X"});
    run_program();

    std::vector<std::string> texts = watcher.texts;
    ASSERT_GE(texts.size(), asked.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), asked) << c.name;
    texts.erase(texts.begin(), texts.begin() + 3);
    // The count runs on over keys and counts only the bytes taken; the percentage only rises
    // and the time left only falls, at the keypad's even pace.
    PhaseTexts write = take_phase(&texts, true);
    EXPECT_EQ(write.key_codes, c.key_codes) << c.name;
    ASSERT_FALSE(write.percents.empty()) << c.name;
    EXPECT_TRUE(std::is_sorted(write.percents.begin(), write.percents.end())) << c.name;
    EXPECT_TRUE(std::is_sorted(write.seconds_left.rbegin(), write.seconds_left.rend())) << c.name;
    EXPECT_EQ(write.percents.back(), c.verified ? 100 : 99) << c.name;  // 276 of 277 bytes
    if (c.verified) {
        EXPECT_EQ(write.seconds_left.back(), 0) << c.name;
        EXPECT_GE(write.seconds_left.front(), 1) << c.name;  // 277 bytes at 6 ms each
        PhaseTexts verify = take_phase(&texts, false);
        ASSERT_GE(verify.percents.size(), 2u) << c.name;
        EXPECT_TRUE(std::is_sorted(verify.percents.begin(), verify.percents.end())) << c.name;
        // Below 100 until the read-out has ended, whose length only its end shows.
        EXPECT_EQ(verify.percents.back(), 100) << c.name;
        EXPECT_EQ(verify.seconds_left.back(), 0) << c.name;
        EXPECT_LE(verify.percents.end()[-2], 99) << c.name;
    }
    EXPECT_EQ(texts, c.after) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Each, WriteKeypadProgress, ::testing::ValuesIn(kProgressCases));

}  // namespace
