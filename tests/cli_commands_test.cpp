#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files/image.h"
#include "platform/clock.h"
#include "platform/options.h"
#include "sim/keypad_memory.h"

namespace {

constexpr char kOptions[] =
    "options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0x00 mcrctrl=0x0F\n";

class Commands : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/vrn718-commands-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        platform::set_clock(&clock_);
    }
    void TearDown() override {
        platform::set_clock(nullptr);
        std::string command = "rm -rf '" + folder_ + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    void write_file(const std::string& name, const std::string& bytes) const {
        FILE* f = fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string read_file(const std::string& name) const {
        std::string bytes;
        if (FILE* f = fopen(path(name).c_str(), "rb")) {
            int c;
            while ((c = fgetc(f)) != EOF) bytes += static_cast<char>(c);
            fclose(f);
        }
        return bytes;
    }

    // Runs `vrn718 [--sim-fault FAULT] --sim-memory keypad.mem ARGS...` in this process.
    int run(std::vector<std::string> args, const std::string& fault = "") {
        std::vector<std::string> words = {"vrn718", "--sim-memory", path("keypad.mem")};
        if (!fault.empty()) words.insert(words.end(), {"--sim-fault", fault});
        words.insert(words.end(), args.begin(), args.end());
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());
        platform::Options options;
        std::string error;
        EXPECT_EQ(
            platform::parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error),
            platform::Command::kRun)
            << error;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = cli::run_command(options);
        out_ = testing::internal::GetCapturedStdout();
        err_ = testing::internal::GetCapturedStderr();
        return status;
    }

    bool keypad_is_new() const {
        sim::Memory memory;
        std::string error;
        return sim::load_memory_file(path("keypad.mem"), &memory, &error) &&
               memory == sim::new_keypad_memory();
    }

    std::string folder_;
    platform::VirtualClock clock_;
    std::string out_, err_;
};

const std::string kShop = std::string(kOptions) +
                          "A0 scan E0 75 1C E0 88\n"
                          "B2 ascii \"Total\\r\\d\"\n"
                          "C0 special Num\n"
                          "D1 special M4\n"
                          "K5 ascii \"k\"\n";

TEST_F(Commands, WriteProgramsTheKeypadAndVerifiesIt) {
    write_file("shop.txt", kShop);
    ASSERT_EQ(run({"write", path("shop.txt")}), 0) << err_;
    EXPECT_EQ(err_, "vrn718: wrote " + path("shop.txt") + " to the keypad and verified it\n");
    EXPECT_EQ(out_, "");

    sim::Memory memory;
    std::string error;
    ASSERT_TRUE(sim::load_memory_file(path("keypad.mem"), &memory, &error)) << error;
    EXPECT_EQ(memory[0], 0xAA);
    EXPECT_EQ(memory[512], 0xE0);  // A0 is key number 2, the first content
    EXPECT_EQ(memory[515], 0xE0);
    EXPECT_EQ(memory[516], 0x7C);  // Print Screen as the keypad holds it

    EXPECT_EQ(run({"verify", path("shop.txt")}), 0) << err_;
    EXPECT_EQ(out_, "");

    // Another map differs from what the keypad holds, key by key.
    write_file("other.txt", std::string(kOptions) + "A0 scan E0 75 1C E0 88\nB2 ascii \"Sum\"\n");
    EXPECT_EQ(run({"verify", path("other.txt")}), 1);
    std::string other = path("other.txt");
    EXPECT_EQ(out_, "C0 " + other +
                        ": no content\n"
                        "C0 keypad: special Num\n"
                        "D1 " +
                        other +
                        ": no content\n"
                        "D1 keypad: special M4\n"
                        "B2 " +
                        other +
                        ": ascii \"Sum\"\n"
                        "B2 keypad: ascii \"Total\\r\\d\"\n"
                        "K5 " +
                        other +
                        ": no content\n"
                        "K5 keypad: ascii \"k\"\n");
    EXPECT_EQ(err_, "vrn718: the keypad differs from " + other + "\n");
}

TEST_F(Commands, WriteWithoutVerifySaysSo) {
    write_file("shop.txt", kShop);
    ASSERT_EQ(run({"write", path("shop.txt"), "--no-verify"}), 0) << err_;
    EXPECT_EQ(err_,
              "vrn718: wrote " + path("shop.txt") + " to the keypad (not verified: --no-verify)\n");
}

TEST_F(Commands, KeypadFaultsFailTheWriteAndSayWhere) {
    write_file("shop.txt", kShop);
    struct Case {
        const char* fault;
        std::string message;
    } cases[] = {
        {"absent", "vrn718: programming failed: the keypad did not answer (3 of "},
        {"nak:5", "vrn718: programming failed: the keypad answered 0xFE (7 of "},
        {"stuck", "vrn718: programming failed: the keypad did not answer (0 of "},
        {"cut:40", "vrn718: wrote " + path("shop.txt") +
                       ", but the read-back failed: reading the keypad failed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run({"write", path("shop.txt")}, c.fault), 1) << c.fault;
        EXPECT_EQ(err_.substr(0, c.message.size()), c.message) << c.fault << ": " << err_;
    }
}

TEST_F(Commands, AWriteWhoseReadBackDiffersIsNoSuccess) {
    // The keypad keeps one byte in the table entry of a key of kind 0; a damaged map may hold more.
    write_file("odd.txt", std::string(kOptions) + "J0 kind 0 41 42\n");
    EXPECT_EQ(run({"write", path("odd.txt")}), 1);
    EXPECT_EQ(out_, "J0 " + path("odd.txt") + ": kind 0 41 42\nJ0 keypad: kind 0 41\n");
    EXPECT_EQ(err_, "vrn718: verify failed: the keypad holds a key map other than " +
                        path("odd.txt") + "\n");
}

TEST_F(Commands, AMapThatDoesNotFitIsNeverSent) {
    std::string spare(60, 'x');  // stored once for each of the spare cell's 62 key numbers
    write_file("big.txt", std::string(kOptions) + "spare ascii \"" + spare + "\"\n");
    EXPECT_EQ(run({"write", path("big.txt")}), 1);
    EXPECT_EQ(err_,
              "vrn718: the key map does not fit the keypad: keyboard memory left -263; nothing "
              "was sent\n");
    EXPECT_TRUE(keypad_is_new()) << "the keypad was programmed";
}

TEST_F(Commands, ReadWritesWhatTheKeypadHoldsInEitherForm) {
    write_file("shop.txt", kShop);
    ASSERT_EQ(run({"write", path("shop.txt"), "--no-verify"}), 0) << err_;
    ASSERT_EQ(run({"read", path("back.kmp")}), 0) << err_;
    EXPECT_EQ(err_, "vrn718: read the keypad into " + path("back.kmp") + "\n");
    ASSERT_EQ(run({"read", path("back.txt")}), 0) << err_;
    ASSERT_EQ(run({"show", path("back.kmp")}), 0) << err_;
    EXPECT_EQ(out_, read_file("back.txt"));
    EXPECT_NE(out_.find("A0 scan E0 75 1C E0 88  # 0E0 UpA (A) 0E0 Prt\n"), std::string::npos)
        << out_;
    std::string image = read_file("back.kmp");
    EXPECT_EQ(image.size(), 516u + 5 + 7 + 1 + 1 + 1);
    EXPECT_EQ(run({"diff", path("back.kmp"), path("shop.txt")}), 0) << out_;

    EXPECT_EQ(run({"read", path("fail.kmp")}, "cut:100"), 1);
    EXPECT_EQ(err_.substr(0, 31), "vrn718: reading the keypad fail");
    EXPECT_EQ(read_file("fail.kmp"), "") << "a failed read-out wrote a file";
}

TEST_F(Commands, ConvertRoundTripsByteForByte) {
    write_file("shop.txt", kShop);
    ASSERT_EQ(run({"convert", path("shop.txt"), path("shop.kmp")}), 0) << err_;
    ASSERT_EQ(run({"convert", path("shop.kmp"), path("again.txt")}), 0) << err_;
    ASSERT_EQ(run({"convert", path("again.txt"), path("again.kmp")}), 0) << err_;
    EXPECT_EQ(read_file("again.kmp"), read_file("shop.kmp"));
    EXPECT_EQ(static_cast<uint8_t>(read_file("shop.kmp")[0]), MARK_CONFIG);

    // A damaged file: stray bytes, a kind outside 0 to 3, a key number without a cell, missing
    // records. Its text form comes back as the file the program itself would save.
    const char damaged[] =
        "\xFC\x05\x0F\xFE\xFA\x02\xFB\x09\x41\xFA\x90\xFB\x03\x42\xFA\x0A\xFB"
        "\x03\xFD";
    write_file("damaged.kmp", std::string(damaged, sizeof damaged - 1));
    ASSERT_EQ(run({"show", path("damaged.kmp")}), 0) << err_;
    EXPECT_NE(out_.find("options beep=yes send-break-code=no beep-nop-key=yes"), std::string::npos);
    EXPECT_NE(out_.find("\nA0 kind 9 41\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("\nB0 ascii \"\"\n"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("42"), std::string::npos) << "a record for key number 144 reached a cell";
    ASSERT_EQ(run({"convert", path("damaged.kmp"), path("damaged.txt")}), 0) << err_;
    ASSERT_EQ(run({"convert", path("damaged.txt"), path("clean.kmp")}), 0) << err_;
    ASSERT_EQ(run({"diff", path("damaged.kmp"), path("clean.kmp")}), 0) << out_;
    EXPECT_EQ(read_file("clean.kmp").size(), 516u + 1);
}

TEST_F(Commands, DiffNamesKeysAndOptions) {
    write_file("a.txt", std::string(kOptions) + "A0 scan 1C\n");
    write_file("b.txt",
               "options beep=no send-break-code=yes beep-nop-key=no sysctrl-other=0x00 "
               "mcrctrl=0x0F\nA0 scan 1C\nspare special Caps\n");
    EXPECT_EQ(run({"diff", path("a.txt"), path("b.txt")}), 1);
    EXPECT_EQ(out_, "options beep: " + path("a.txt") + " yes, " + path("b.txt") + " no\n" +
                        "spare " + path("a.txt") + ": no content\n" + "spare " + path("b.txt") +
                        ": special Caps\n");
    EXPECT_EQ(run({"diff", path("a.txt"), path("a.txt")}), 0);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(run({"diff", "keypad", path("a.txt")}), 1) << "a new keypad holds nothing";
    EXPECT_NE(out_.find("A0 keypad: no content\n"), std::string::npos) << out_;
}

TEST_F(Commands, BadMapsAndBadUsage) {
    write_file("bad.txt", std::string(kOptions) + "A0 scan 1C ZZ\n");
    EXPECT_EQ(run({"write", path("bad.txt")}), 1);
    EXPECT_EQ(err_,
              "vrn718: " + path("bad.txt") + ":2:12: expected a byte as two hexadecimal digits\n");
    EXPECT_TRUE(keypad_is_new()) << "a bad map reached the keypad";

    write_file("cut.kmp", "\xFC\x03\x0F\xFA\x02");
    EXPECT_EQ(run({"show", path("cut.kmp")}), 1);
    EXPECT_EQ(err_, "vrn718: " + path("cut.kmp") +
                        ": not a key map file (no end marker within its first 9000 bytes)\n");
    EXPECT_EQ(run({"show", path("missing.kmp")}), 1);
    EXPECT_EQ(err_, "vrn718: " + path("missing.kmp") + ": No such file or directory\n");

    struct Case {
        std::vector<std::string> args;
        const char* first_line;
    } cases[] = {
        {{"flash", "a"}, "vrn718: unknown command 'flash'"},
        {{"write"}, "vrn718: usage: vrn718 [OPTIONS] write MAP [--no-verify]"},
        {{"diff", "a"}, "vrn718: usage: vrn718 [OPTIONS] diff A B"},
        {{"show", "a", "--no-verify"}, "vrn718: --no-verify goes with write only"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 2) << c.first_line;
        EXPECT_EQ(err_.substr(0, err_.find('\n')), c.first_line);
    }
}

}  // namespace
