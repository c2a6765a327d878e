// SPDX-License-Identifier: GPL-3.0-or-later
// Alt+W as `write` makes it: a backup of what the keypad held, the programming and a read-back,
// on the simulated keypad and the virtual clock, with a state folder of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/model/keymap.h"
#include "core/navigator/keypad_commands.h"
#include "link/program.h"
#include "pipeline/backups.h"
#include "screen/windows.h"
#include "support/program_test.h"
#include "support/sim_keypad.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

const Bytes kReadRequest = {0xEC, 0x80};

// What the keypad held before: key number 2 (A0 on the screen) an ASCII "old".
sim::Memory old_memory() {
    return programmed_memory(0x03, 0x0F, {{2, ASCII_CODE, {'o', 'l', 'd'}}});
}

// The screen's map: key number 2 the scan codes 1C 32.
sim::Memory new_memory() {
    return programmed_memory(0x03, 0x0F, {{2, SCAN_CODE, {0x1C, 0x32}}});
}

class ScreenWrite : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = fs::temp_directory_path() / ("screen-write-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        const char* state = getenv("XDG_STATE_HOME");
        had_state_ = state != nullptr;
        if (state) saved_state_ = state;
        use_state_folder(folder_ / "state");
        set_write_checks({});  // a backup and a read-back, as at program start
        set_key(0, 0, SCAN_CODE, {0x1C, 0x32});
    }
    void TearDown() override {
        keypad_.reset();
        if (had_state_)
            setenv("XDG_STATE_HOME", saved_state_.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
        fs::remove_all(folder_);
        ProgramTest::TearDown();
    }

    static void use_state_folder(const fs::path& folder) {
        setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    // The keypad that goes takes its ports with it, so it goes first.
    void use_keypad(sim::Fault fault) {
        keypad_.reset();
        keypad_ = std::make_unique<SimKeypad>(fault, old_memory());
    }

    // Alt+W, Y: the outcome, then each line of its reason (a key each); then Alt+X.
    void write_with_alt_w(bool ok) {
        press({"Alt+W", "y"});
        then([this] { outcome_ = status_line(); });
        press({"Enter"});
        // Keys past the reason's last line only beep at the key map.
        for (int line = 0; line < 5; ++line) {
            then([this] {
                std::string text = status_line();
                if (text == IDLE_STATUS_TEXT) return;
                reason_ += (reason_.empty() ? "" : " ") +
                           text.substr(0, text.rfind(" | Press any key to continue"));
            });
            press({"x"});
        }
        quit(!ok);
        run_program();
    }

    std::vector<std::string> backups() const {
        fs::path folder = folder_ / "state" / "vrn718" / "backups";
        return fs::exists(folder) ? names_in(folder) : std::vector<std::string>{};
    }
    std::string backup_text(const std::string& name) const {
        return read_text(folder_ / "state" / "vrn718" / "backups" / name);
    }

    fs::path folder_;
    bool had_state_ = false;
    std::string saved_state_;
    std::unique_ptr<SimKeypad> keypad_ = std::make_unique<SimKeypad>(sim::Fault{}, old_memory());
    std::string outcome_, reason_;
};

TEST_F(ScreenWrite, BacksUpWhatTheKeypadHeldProgramsAndReadsBack) {
    write_with_alt_w(true);
    EXPECT_EQ(outcome_, "Program OK!  | Press any key to continue");
    EXPECT_EQ(reason_, "");
    std::vector<std::string> names = backups();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with(pipeline::backup_label("", "") + "-")) << names[0];
    EXPECT_NE(backup_text(names[0]).find("\nA0 ascii \"old\"\n"), std::string::npos)
        << backup_text(names[0]);
    // The read-out for the backup, the whole programming sequence, the read-out that checks it.
    const Bytes& sent = keypad_->sent();
    long programming = programming_length(gKeymapSet);
    ASSERT_EQ(sent.size(), static_cast<size_t>(programming) + 4);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), kReadRequest);
    EXPECT_EQ(Bytes(sent.begin() + 2, sent.begin() + 6), (Bytes{0xEB, 0x00, 0x00, 0xEA}));
    EXPECT_EQ(Bytes(sent.end() - 4, sent.end()), (Bytes{0xED, 0x00, 0xEC, 0x80}));
    EXPECT_EQ(keypad_->file_memory(), new_memory());
}

struct OutcomeCase {
    const char* name;
    sim::Fault fault;
    bool no_backup, no_verify;
    bool state_folder_is_a_file;  // no backup can be written there
    const char* outcome;          // how the outcome line begins
    const char* reason;           // what its reason holds; "BACKUP" stands for the backup's name
    size_t backups;
    bool programmed;  // the programming sequence was sent
    bool read_back;   // ... and a read-out followed it
    bool holds_map;   // the keypad ends holding the screen's map
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

const OutcomeCase kOutcomeCases[] = {
    // The 40th byte is the 38th of the programming, after the backup's read-out request: the
    // keypad takes the rest for data, and only the read-back shows it.
    {"drop:40",
     {sim::Fault::kDrop, 40},
     false,
     false,
     false,
     "Program error! key ",
     "; the old map is in backup BACKUP",
     1,
     true,
     true,
     false},
    {"no backup possible",
     {},
     false,
     false,
     true,
     "Program error! cannot back the keypad up | ",
     "the keypad was not programmed",
     0,
     false,
     false,
     false},
    {"backup read-out cut",
     {sim::Fault::kCut, 30},
     false,
     false,
     false,
     "Program error! reading the keypad failed | ",
     "the keypad was not programmed",
     0,
     false,
     false,
     false},
    {"--no-verify",
     {},
     false,
     true,
     false,
     "Program OK! not read back (--no-verify) | ",
     "",
     1,
     true,
     false,
     true},
    {"--no-backup", {}, true, false, false, "Program OK!  | ", "", 0, true, true, true},
};

class ScreenWriteOutcomes : public ScreenWrite,
                            public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ScreenWriteOutcomes, EachCheckAroundTheProgrammingTellsItsOutcome) {
    const OutcomeCase& c = GetParam();
    use_keypad(c.fault);
    pipeline::WriteChecks checks;
    checks.no_backup = c.no_backup;
    checks.no_verify = c.no_verify;
    set_write_checks(checks);
    if (c.state_folder_is_a_file) {
        std::ofstream(folder_ / "file") << "not a folder";
        use_state_folder(folder_ / "file");
    }
    write_with_alt_w(c.holds_map);

    EXPECT_TRUE(outcome_.starts_with(c.outcome)) << c.name << ": " << outcome_;
    std::vector<std::string> names =
        c.state_folder_is_a_file ? std::vector<std::string>{} : backups();
    ASSERT_EQ(names.size(), c.backups) << c.name;
    std::string reason = c.reason;
    if (size_t at = reason.find("BACKUP"); at != std::string::npos) reason.replace(at, 6, names[0]);
    EXPECT_NE(reason_.find(reason), std::string::npos) << c.name << ": " << reason_;
    if (c.backups) {
        EXPECT_NE(backup_text(names[0]).find("A0 ascii \"old\""), std::string::npos);
    }

    const Bytes& sent = keypad_->sent();
    size_t before = c.no_backup ? 0 : 2;
    size_t programming = c.programmed ? static_cast<size_t>(programming_length(gKeymapSet)) : 0;
    size_t after = c.read_back ? 2 : 0;
    EXPECT_EQ(sent.size(), before + programming + after) << c.name;
    if (before) {
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), kReadRequest) << c.name;
    }
    if (after) {
        EXPECT_EQ(Bytes(sent.end() - 2, sent.end()), kReadRequest) << c.name;
    }
    if (c.holds_map) {
        EXPECT_EQ(keypad_->file_memory(), new_memory()) << c.name;
    } else if (!c.programmed) {
        EXPECT_EQ(keypad_->file_memory(), old_memory()) << c.name;
    } else {
        EXPECT_NE(keypad_->file_memory(), new_memory()) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Each, ScreenWriteOutcomes, ::testing::ValuesIn(kOutcomeCases));

}  // namespace
