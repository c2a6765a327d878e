// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace {

// Runs the built program through the shell without a terminal and checks its exit status and what
// it writes to each output stream. run gives each call a fresh state folder, gathers the results
// and deletes the folder, so no state passes from one call to the next. A test whose files must
// outlive a call makes and removes its own folder. The test of pipes calls system directly,
// because run ties standard input to /dev/null.
struct Result {
    int status;
    std::string out, err;
};

// Runs the program with `arguments` and no terminal, its state folder in /tmp; what it writes is
// kept.
Result run(const std::string& arguments) {
    // An array, not a pointer to a literal, because mkdtemp writes the folder's real name over the
    // Xs.
    char folder[] = "/tmp/vrn718-cli-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    std::string out = std::string(folder) + "/out", err = std::string(folder) + "/err";
    std::string command = "XDG_STATE_HOME=" + std::string(folder) + " " + VRN718_BINARY + " " +
                          arguments + " </dev/null >" + out + " 2>" + err;
    int status = system(command.c_str());
    // Both files are read into the result here, before the cleanup below deletes them.
    Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
    std::string cleanup = "rm -rf " + std::string(folder);
    EXPECT_EQ(system(cleanup.c_str()), 0);
    return result;
}

constexpr char kUsageStart[] =
    "vrn718 [--sim-memory FILE] [--sim-fault FAULT] [--device DEV] [--trace FILE] [--help] "
    "[--version]\n";

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(kUsageStart, 0), 0u) << help.out;
    EXPECT_NE(
        help.out.find("  --sim-fault FAULT  absent | stuck | nak:N | silent:N | cut:N | drop:N\n"),
        std::string::npos);
    EXPECT_EQ(help.err, "");

    Result version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("vrn718 ", 0), 0u) << version.out;
    // The first line end is also the last character, so the output is exactly one line. Empty
    // output would pass this too, as both sides become the largest size_t, but the prefix check
    // above rules it out.
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
}

TEST(CommandLine, ABadOptionIsOneLineAndAPointerToHelp) {
    // The second form shows that an earlier -h does not hide a bad option: the error still wins
    // and no help is printed.
    for (const char* arguments : {"--sim-fault nak:zero", "-h --sim-fault nak:zero"}) {
        Result bad = run(arguments);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "") << "nothing may reach the screen";
        EXPECT_EQ(bad.err,
                  "vrn718: bad fault 'nak:zero' (absent, stuck, nak:N, silent:N, cut:N or drop:N)\n"
                  "Try 'vrn718 --help' for more information.\n");
    }
    EXPECT_EQ(run("-h").out, run("--help").out);
    EXPECT_EQ(run("-V").out, run("--version").out);
}

TEST(CommandLine, DashIsStandardInputAndOutput) {
    char folder[] = "/tmp/vrn718-dash-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string dir = folder;
    std::string map = dir + "/shop.txt";
    FILE* f = fopen(map.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("A0 ascii \"Total\\r\"\nC0 special Num\n", f);
    fclose(f);
    std::string binary = VRN718_BINARY;
    // Text in, a key map file out, and back; then one side of a diff from standard input.
    std::string pipeline = binary + " convert - - <" + map + " >" + dir + "/shop.kmp && " + binary +
                           " convert " + dir + "/shop.kmp - | " + binary + " show - >" + dir +
                           "/back.txt && " + binary + " diff - " + map + " <" + dir + "/shop.kmp";
    EXPECT_EQ(system(pipeline.c_str()), 0) << pipeline;
    // Only built here; it must run after the next command, which writes the .out file it compares
    // with.
    std::string command = "cmp -s " + dir + "/back.txt " + map + ".out";
    std::string shown = binary + " show " + map + " >" + map + ".out";
    ASSERT_EQ(system(shown.c_str()), 0);
    EXPECT_EQ(system(command.c_str()), 0) << "show - of a pipe differs from show of the file";
    // Prints the file's first byte in hex and looks for fc; grep's status is the pipeline's, so 0
    // means it was found.
    std::string image_head = "head -c1 " + dir + "/shop.kmp | od -An -tx1 | grep -q fc";
    EXPECT_EQ(system(image_head.c_str()), 0) << "convert - - of text is a key map file";
    std::string clean = "rm -rf " + dir;
    ASSERT_EQ(system(clean.c_str()), 0);
}

TEST(CommandLine, TheFullScreenProgramExitsWithTheSameStatuses) {
    Result help = run("--help");
    EXPECT_NE(help.out.find("Exit status: 0 success"), std::string::npos) << help.out;
    // first_line is matched as a prefix. For the two paths that cannot be opened it ends after the
    // colon, so the reason that follows may vary.
    struct Case {
        const char* arguments;
        int status;
        const char* first_line;
    } cases[] = {
        {"--json", 2,
         "vrn718: --json goes with apply, write, read, verify, diff, backups, backups restore and "
         "backups prune only\n"},
        {"--sim-memory /nonexistent/folder/keypad.mem", 4,
         "vrn718: /nonexistent/folder/keypad.mem: "},
        {"--trace /nonexistent/folder/link.log", 4, "vrn718: /nonexistent/folder/link.log: "},
        {"", 2, "vrn718: standard input and output must be a terminal\n"},
    };
    for (const Case& c : cases) {
        Result result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.err;
        EXPECT_EQ(result.err.rfind(c.first_line, 0), 0u) << c.arguments << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
}

TEST(CommandLine, AScriptedWriteSaysOneLineAndNothingElse) {
    char folder[] = "/tmp/vrn718-write-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string dir = folder, map = dir + "/till.txt";
    FILE* f = fopen(map.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(
        "options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0 mcrctrl=15\n"
        "A0 ascii \"Total\\r\"\n",
        f);
    // Closing flushes the buffered text, which the program started next has to find in the file.
    fclose(f);

    // keypad.mem lies in this test's folder, not in run's, so the keypad's contents survive the
    // call and the diff below, a separate process, compares what this write left there.
    Result write = run("--sim-memory " + dir + "/keypad.mem write " + map);
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(write.out, "");
    std::string said =
        "vrn718: wrote " + map + " to the keypad and verified it; what it held is in ";
    EXPECT_EQ(write.err.rfind(said, 0), 0u) << write.err;
    // One line end, at the very end, means a single line was written.
    EXPECT_EQ(write.err.find('\n'), write.err.size() - 1)
        << "off a terminal there is no progress bar: " << write.err;

    Result diff = run("--sim-memory " + dir + "/keypad.mem diff keypad " + map);
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
    std::string cleanup = "rm -rf " + dir;
    ASSERT_EQ(system(cleanup.c_str()), 0);
}

}  // namespace
