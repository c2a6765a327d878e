// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

using cli::Command;
using cli::Options;
using SimFault = sim::Fault::Kind;

// Keeps the variables that choose the default memory file, and puts them back afterwards.
class OptionsTest : public ::testing::Test {
  protected:
    // Both variables are saved before either is changed, because the tests need known values: with
    // HOME at /home/user and XDG_STATE_HOME unset, the default memory path is the same on every
    // machine.
    void SetUp() override {
        save("HOME", &home_);
        save("XDG_STATE_HOME", &state_);
        setenv("HOME", "/home/user", 1);
        unsetenv("XDG_STATE_HOME");
    }
    void TearDown() override {
        restore("HOME", home_);
        restore("XDG_STATE_HOME", state_);
    }

    // The parser gets an argv as main would, so a program name goes in front; args is taken by
    // value, which lets the insert change a copy. options_ and error_ are members and outlive the
    // call, so a test that parses twice also checks that nothing of the first command line stays
    // behind.
    Command parse(std::vector<const char*> args) {
        args.insert(args.begin(), "vrn718");
        return cli::parse_options(static_cast<int>(args.size()), args.data(), &options_, &error_);
    }

    Options options_;
    std::string error_;

  private:
    // The value is copied into a string at once, since a later setenv may invalidate the pointer
    // getenv returned. An unset variable leaves the optional empty.
    static void save(const char* name, std::optional<std::string>* value) {
        const char* v = getenv(name);
        if (v) *value = v;
    }
    // An empty optional means the variable did not exist, so it is removed; one that was set to an
    // empty string is put back as such.
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> home_, state_;
};

TEST_F(OptionsTest, TheMemoryFileDefaultsToTheStateFolder) {
    ASSERT_EQ(parse({}), Command::kRun);
    EXPECT_EQ(options_.sim_memory, "/home/user/.local/state/vrn718/keypad.mem");
    // XDG_STATE_HOME stands in for the whole "$HOME/.local/state" part, so the path becomes
    // /var/state/vrn718/keypad.mem. TearDown undoes this setting.
    setenv("XDG_STATE_HOME", "/var/state", 1);
    ASSERT_EQ(parse({}), Command::kRun);
    EXPECT_EQ(options_.sim_memory, "/var/state/vrn718/keypad.mem");
    EXPECT_EQ(options_.sim_fault.kind, SimFault::kNone);
    EXPECT_EQ(options_.device, "");
    EXPECT_EQ(options_.trace, "");
}

TEST_F(OptionsTest, ValuesFollowTheirOptionOrAnEqualsSign) {
    ASSERT_EQ(parse({"--sim-memory", "/tmp/k.mem", "--trace=/tmp/link.log"}), Command::kRun);
    EXPECT_EQ(options_.sim_memory, "/tmp/k.mem");
    EXPECT_EQ(options_.trace, "/tmp/link.log");

    // This second parse reuses options_, which still holds /tmp/k.mem from the first. The empty
    // sim_memory below therefore shows both that the old value is cleared and that --device
    // suppresses the default path.
    ASSERT_EQ(parse({"--device=/dev/serio_raw0"}), Command::kRun);
    EXPECT_EQ(options_.device, "/dev/serio_raw0");
    EXPECT_EQ(options_.sim_memory, "") << "a real keypad needs no memory file";
}

TEST_F(OptionsTest, Faults) {
    // The two faults without a number expect n to be 0; the others take n from behind the colon,
    // so "cut:250" gives kCut with n 250.
    struct Case {
        const char* text;
        SimFault fault;
        int count;
    } cases[] = {{"absent", SimFault::kAbsent, 0}, {"stuck", SimFault::kStuck, 0},
                 {"nak:3", SimFault::kNak, 3},     {"silent:1", SimFault::kSilent, 1},
                 {"cut:250", SimFault::kCut, 250}, {"drop:40", SimFault::kDrop, 40}};
    for (const Case& c : cases) {
        ASSERT_EQ(parse({"--sim-fault", c.text}), Command::kRun) << c.text;
        EXPECT_EQ(options_.sim_fault.kind, c.fault) << c.text;
        EXPECT_EQ(options_.sim_fault.n, c.count) << c.text;
    }
}

TEST_F(OptionsTest, ArgumentsNameACommandWithoutTheScreen) {
    ASSERT_EQ(parse({}), Command::kRun);
    EXPECT_TRUE(options_.arguments.empty());
    // Options may stand before, between or after the plain arguments: --no-verify comes last here,
    // still sets its flag and stays out of arguments.
    ASSERT_EQ(parse({"--sim-memory", "/tmp/k.mem", "write", "shop.kmp", "--no-verify"}),
              Command::kRun);
    EXPECT_EQ(options_.arguments, (std::vector<std::string>{"write", "shop.kmp"}));
    EXPECT_TRUE(options_.no_verify);
    EXPECT_EQ(options_.sim_memory, "/tmp/k.mem");
}

TEST_F(OptionsTest, DashIsAnArgumentAndDoubleDashEndsTheOptions) {
    // A lone "-" is kept as an argument. The "--" itself is dropped, and what follows is taken
    // literally, so "--help" lands in arguments instead of returning kHelp.
    ASSERT_EQ(parse({"convert", "-", "--", "--help", "-"}), Command::kRun) << error_;
    EXPECT_EQ(options_.arguments, (std::vector<std::string>{"convert", "-", "--help", "-"}));
    ASSERT_EQ(parse({"legend", "m.txt", "m.svg", "--pitch=12.5"}), Command::kRun) << error_;
    // 12.5 has an exact binary form, so comparing for equality holds; a pitch such as 19.05 would
    // need a tolerance.
    EXPECT_EQ(options_.pitch_mm, 12.5);
}

TEST_F(OptionsTest, HelpAndVersion) {
    EXPECT_EQ(parse({"--help"}), Command::kHelp);
    EXPECT_EQ(parse({"-h"}), Command::kHelp);
    // A plain argument such as "show" does not keep -V from deciding the command.
    EXPECT_EQ(parse({"show", "-V"}), Command::kVersion);
    EXPECT_EQ(parse({"--trace", "/tmp/t", "--version"}), Command::kVersion);
    // Help wins over version even when it comes second.
    EXPECT_EQ(parse({"--version", "--help"}), Command::kHelp);
}

// Some cases fix which of two possible errors is reported. "--backup-name -x" takes "-x" as the
// value and refuses its leading dash, rather than calling it an unknown option. "--help --bogus"
// is a usage error, so a bad option outranks a request for help. Fault counts start at 1, must be
// digits to the end, and 9999999999 is refused as it exceeds a 32-bit int.
TEST_F(OptionsTest, BadCommandLinesSayWhatIsWrongInOneLine) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--pitch", "19,05"}, "bad pitch '19,05' (millimetres, e.g. 19.05)"},
        {{"--pitch", "0"}, "bad pitch '0' (millimetres, e.g. 19.05)"},
        {{"--backup-name", "../till"},
         "bad backup name '../till' (letters, digits, '.', '_' and '-')"},
        {{"--backup-name", "-x"}, "bad backup name '-x' (letters, digits, '.', '_' and '-')"},
        {{"--backup-name", "till 3"},
         "bad backup name 'till 3' (letters, digits, '.', '_' and '-')"},
        {{"--backup-name="}, "option '--backup-name' needs a value"},
        {{"--trace"}, "option '--trace' needs a value"},
        {{"--trace="}, "option '--trace' needs a value"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"--trace", "a", "--trace", "b"}, "option '--trace' given twice"},
        {{"--sim-fault", "nak:0"},
         "bad fault 'nak:0' (absent, stuck, nak:N, silent:N, cut:N or drop:N)"},
        {{"--sim-fault", "nak:"},
         "bad fault 'nak:' (absent, stuck, nak:N, silent:N, cut:N or drop:N)"},
        {{"--sim-fault", "cut:-1"},
         "bad fault 'cut:-1' (absent, stuck, nak:N, silent:N, cut:N or drop:N)"},
        {{"--sim-fault", "silent:2x"},
         "bad fault 'silent:2x' (absent, stuck, nak:N, silent:N, cut:N or drop:N)"},
        {{"--sim-fault", "absent:2"},
         "bad fault 'absent:2' (absent, stuck, nak:N, silent:N, cut:N or drop:N)"},
        {{"--sim-fault", "nak:9999999999"},
         "bad fault 'nak:9999999999' (absent, stuck, nak:N, silent:N, cut:N or drop:N)"},
        {{"--device", "/dev/serio_raw0", "--sim-memory", "/tmp/k.mem"},
         "--device is a real keypad; --sim-memory and --sim-fault are for the simulated one"},
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.args), Command::kUsageError) << c.error;
        // The whole message is compared, so rewording an error in the parser means changing the
        // table too.
        EXPECT_EQ(error_, c.error);
    }
}

}  // namespace
