#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Result {
    int status;
    std::string out, err;
};

// Runs the program with `arguments` and no terminal; what it writes is kept.
Result run(const std::string& arguments) {
    char folder[] = "/tmp/vrn718-cli-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    std::string out = std::string(folder) + "/out", err = std::string(folder) + "/err";
    std::string command =
        std::string(VRN718_BINARY) + " " + arguments + " </dev/null >" + out + " 2>" + err;
    int status = system(command.c_str());
    auto slurp = [](const std::string& path) {
        std::string text;
        if (FILE* f = fopen(path.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            fclose(f);
        }
        return text;
    };
    Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    remove(out.c_str());
    remove(err.c_str());
    remove(folder);
    return result;
}

constexpr char kUsageStart[] =
    "vrn718 [--sim-memory FILE] [--sim-fault FAULT] [--device DEV] [--trace FILE] [--help] "
    "[--version]\n";

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(kUsageStart, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  --sim-fault FAULT  absent | stuck | nak:N | silent:N | cut:N\n"),
              std::string::npos);
    EXPECT_EQ(help.err, "");

    Result version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("vrn718 ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
}

TEST(CommandLine, ABadOptionIsOneLineAndTheUsageOnStandardError) {
    Result bad = run("--sim-fault nak:zero");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "") << "nothing may reach the screen";
    std::string first_line = bad.err.substr(0, bad.err.find('\n') + 1);
    EXPECT_EQ(first_line,
              "vrn718: bad fault 'nak:zero' (absent, stuck, nak:N, silent:N or cut:N)\n");
    EXPECT_EQ(bad.err.substr(first_line.size()).rfind(kUsageStart, 0), 0u) << bad.err;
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
    fclose(f);

    Result write = run("--sim-memory " + dir + "/keypad.mem write " + map);
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(write.out, "");
    EXPECT_EQ(write.err, "vrn718: wrote " + map + " to the keypad and verified it\n")
        << "off a terminal there is no progress bar";

    Result diff = run("--sim-memory " + dir + "/keypad.mem diff keypad " + map);
    EXPECT_EQ(diff.status, 0) << diff.out << diff.err;
    std::string cleanup = "rm -rf " + dir;
    ASSERT_EQ(system(cleanup.c_str()), 0);
}

}  // namespace
