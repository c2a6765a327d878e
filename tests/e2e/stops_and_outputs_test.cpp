// SPDX-License-Identifier: GPL-3.0-or-later
// The built program as sudo, Ansible and an SSH session run it: stopped by a signal in the middle
// of a run on the keypad, writing into outputs that fail, with the state folder's variables
// missing or wrong.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A full map of dozens of keys: writing it takes many seconds on the paced link.
const fs::path kFullMap = fs::path(__FILE__).parent_path().parent_path() / "vm" / "full_map.txt";

std::vector<std::string> lines_of(const fs::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// What a shell shows as a program's status: its exit status, or 128 + the signal that ended it.
int shell_status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class StopsAndOutputs : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vrn718-stops-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::copy_file(kFullMap, folder_ / "full_map.txt");
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string at(const std::string& name) const { return (folder_ / name).string(); }

    // The memory file of a new keypad.
    void make_new_keypad(const std::string& name) const {
        std::string memory(4096, '\0');
        memory.replace(0, 4, "\xAA\x55\x03\x0F");
        std::ofstream(at(name), std::ios::binary) << memory;
    }

    // Starts the program with `arguments`, its state folder in the test's folder, its outputs
    // into "out" and "err" there.
    pid_t start(const std::vector<std::string>& arguments) {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_STATE_HOME", at("state").c_str(), 1);
            int in = open("/dev/null", O_RDONLY);
            int out = open(at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(VRN718_BINARY)};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(VRN718_BINARY, argv.data());
            _exit(127);
        }
        return pid;
    }

    // Waits until `ready` holds, or the program has ended (then false).
    template <typename Ready>
    static bool wait_until(pid_t pid, Ready ready) {
        while (!ready()) {
            if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
            usleep(10000);
        }
        return true;
    }

    static int finish(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return shell_status(status);
    }

    // Runs a shell command in the test's folder; its status as the shell shows it.
    int shell(const std::string& command) const {
        return shell_status(system(("cd " + folder_.string() + " && " + command).c_str()));
    }

    fs::path folder_;
};

TEST_F(StopsAndOutputs, ASignalDuringWriteStopsAtAByteSendsTheClosingPairAndReportsIt) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        std::string name = sigabbrev_np(sig);
        SCOPED_TRACE("SIG" + name);
        fs::remove_all(at("state"));
        fs::remove(at("k.mem"));
        pid_t pid = start({"--sim-memory", at("k.mem"), "--trace", at("t.log"), "--json", "write",
                           at("full_map.txt")});
        fs::path backups = folder_ / "state" / "vrn718" / "backups";
        // Once the backup is there, programming has begun; a few hundred bytes into it, stop.
        uintmax_t start_size = 0;
        ASSERT_TRUE(wait_until(pid,
                               [&] {
                                   std::error_code ec;
                                   if (!start_size && !fs::is_empty(backups, ec) && !ec)
                                       start_size = fs::file_size(at("t.log"));
                                   return start_size &&
                                          fs::file_size(at("t.log")) > start_size + 2000;
                               }))
            << "the write ended before it was stopped: " << read_text(at("err"));
        kill(pid, sig);
        EXPECT_EQ(finish(pid), 128 + sig);

        std::vector<std::string> backup_names = names_in(backups);
        ASSERT_EQ(backup_names.size(), 1u) << "a temporary file was left beside the backup";
        std::string backup = (backups / backup_names[0]).string();
        EXPECT_EQ(fs::status(backup).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << "a backup holds what the keypad held: its owner's only";
        std::string json = read_text(at("out"));
        EXPECT_NE(json.find("\"changed\": true, \"failed\": true"), std::string::npos) << json;
        EXPECT_NE(json.find("\"backup\": \"" + backup + "\""), std::string::npos) << json;
        std::string said = "programming was stopped by SIG" + name + " after ";
        EXPECT_NE(json.find("\"msg\": \"" + said), std::string::npos) << json;
        std::string err = read_text(at("err"));
        EXPECT_EQ(err.rfind("vrn718: " + said, 0), 0u) << err;
        EXPECT_NE(err.find("what it held is in " + backup + "\n"), std::string::npos) << err;

        // The keypad got whole bytes and then its closing pair.
        std::vector<std::string> trace = lines_of(at("t.log"));
        ASSERT_GE(trace.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(trace.end() - 4, trace.end()),
                  (std::vector<std::string>{"> ED", "< FA", "> 00", "< FA"}));
        EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"err", "full_map.txt", "k.mem",
                                                               "out", "state", "t.log"}));
    }
}

TEST_F(StopsAndOutputs, ASignalDuringAReadOutFailsItAndLeavesTheKeypadAsItWas) {
    make_new_keypad("k.mem");
    std::string memory = read_text(at("k.mem"));
    // The keypad takes the read-out request and then keeps the program waiting for its stream.
    pid_t pid = start({"--sim-memory", at("k.mem"), "--sim-fault", "silent:2", "--trace",
                       at("t.log"), "--json", "verify", at("full_map.txt")});
    ASSERT_TRUE(wait_until(pid, [&] {
        std::vector<std::string> trace = lines_of(at("t.log"));
        return std::count_if(trace.begin(), trace.end(),
                             [](const std::string& line) { return line[0] == '>'; }) == 2;
    }));
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid), 128 + SIGTERM);
    std::string json = read_text(at("out"));
    EXPECT_NE(json.find("\"changed\": false, \"failed\": true, \"msg\": \"reading the keypad was "
                        "stopped by SIGTERM\""),
              std::string::npos)
        << json;
    EXPECT_EQ(read_text(at("k.mem")), memory);
}

TEST_F(StopsAndOutputs, AnOutputThatCannotBeWrittenIsStatus4ForEveryCommand) {
    make_new_keypad("k.mem");
    fs::create_directories(folder_ / "state" / "vrn718" / "backups");
    fs::copy_file(kFullMap, folder_ / "state" / "vrn718" / "backups" / "sim-20250314T101502Z.txt");
    const std::string kLost = "standard output could not be written (No space left on device)";
    struct Case {
        const char* arguments;
        std::string said;
        bool all_it_says = false;
    } cases[] = {
        {"show full_map.txt", kLost},
        {"--help", kLost},
        {"--version", kLost},
        {"backups", kLost},
        {"ports", kLost},
        {"--sim-memory k.mem --json verify full_map.txt", kLost},
        {"diff full_map.txt full_map.txt --json", kLost},
        // Told once, by the command itself.
        {"convert full_map.txt -", "vrn718: (standard output): No space left on device\n", true},
    };
    for (const Case& c : cases) {
        std::string command = std::string("XDG_STATE_HOME=") + at("state") + " " + VRN718_BINARY +
                              " " + c.arguments + " >/dev/full 2>err";
        EXPECT_EQ(shell(command), 4) << c.arguments;
        std::string err = read_text(at("err"));
        if (c.all_it_says)
            EXPECT_EQ(err, c.said) << c.arguments;
        else
            EXPECT_NE(err.find(c.said), std::string::npos) << c.arguments << ": " << err;
    }
}

TEST_F(StopsAndOutputs, ATraceThatCannotBeWrittenIsStatus4) {
    make_new_keypad("k.mem");
    // Files grow to 2 KiB at most; the read-out's trace is longer. Writing past it fails
    // (EFBIG) instead of ending the program. What verify prints goes nowhere: were it the test's
    // own output, a file longer than the limit already, it could not be written either.
    std::string command = "trap '' XFSZ; ulimit -f 4; exec " + std::string(VRN718_BINARY) +
                          " --sim-memory k.mem --trace t.log verify full_map.txt 2>err >/dev/null";
    EXPECT_EQ(shell(command), 4);
    EXPECT_EQ(read_text(at("err")),
              "vrn718: t.log: the trace could not be written (File too large)\n");
}

TEST_F(StopsAndOutputs, TheStateFolderComesFromAbsolutePathsOnly) {
    const std::string kHint =
        "set XDG_STATE_HOME or HOME to an absolute path, or give --sim-memory FILE\n";
    struct Case {
        const char* environment;
        int status;
        std::string err;
    } cases[] = {
        {"env -u XDG_STATE_HOME -u HOME", 4,
         "vrn718: no place for the simulated keypad's memory: " + kHint},
        {"env -u HOME XDG_STATE_HOME=state", 4,
         "vrn718: no place for the simulated keypad's memory: " + kHint},
        {"env XDG_STATE_HOME=state HOME=home", 4,
         "vrn718: no place for the simulated keypad's memory: " + kHint},
        // The relative XDG_STATE_HOME is ignored: the memory goes under HOME.
        {"env XDG_STATE_HOME=state HOME=$PWD/home", 1, "vrn718: the keypad differs from map.txt\n"},
    };
    fs::copy_file(kFullMap, folder_ / "map.txt");
    for (const Case& c : cases) {
        std::string command =
            std::string(c.environment) + " " + VRN718_BINARY + " verify map.txt 2>err >/dev/null";
        EXPECT_EQ(shell(command), c.status) << c.environment;
        EXPECT_EQ(read_text(at("err")), c.err) << c.environment;
    }
    EXPECT_FALSE(fs::exists(folder_ / "state"));
    fs::path state = folder_ / "home" / ".local" / "state" / "vrn718";
    EXPECT_EQ(fs::status(state).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(state / "keypad.mem").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StopsAndOutputs, AFileNameThatIsNotUtf8StillGivesValidJson) {
    fs::copy_file(kFullMap, folder_ / "latin1-\xE9.txt");
    EXPECT_EQ(shell(std::string(VRN718_BINARY) + " --sim-memory k.mem --json verify " +
                    "latin1-$(printf '\\351').txt >out 2>/dev/null"),
              1);
    std::string json = read_text(at("out"));
    // The message shows the byte escaped, as on standard error; the list, U+FFFD.
    EXPECT_NE(json.find("\"msg\": \"the keypad differs from latin1-\\\\xE9.txt\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"A0 latin1-\xEF\xBF\xBD.txt: "), std::string::npos) << json;
    EXPECT_EQ(json.find('\xE9'), std::string::npos);
}

}  // namespace

// A reader that never reads holds the program only until it is asked to end, also where the
// signal comes when a part of a write has gone out (legend writes its SVG at once, far more than
// the pipe takes) and the rest would wait again.
TEST_F(StopsAndOutputs, AStalledReaderOfStandardOutputHoldsTheProgramOnlyUntilASignal) {
    for (const char* command : {"show", "legend"}) {
        SCOPED_TRACE(command);
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);  // far less than the output
        pid_t pid = fork();
        if (pid == 0) {
            dup2(pipe_ends[1], 1);
            int err = open(at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            close(pipe_ends[0]);
            std::vector<const char*> argv{VRN718_BINARY, command, "full_map.txt"};
            if (std::string(command) == "legend") argv.push_back("-");
            argv.push_back(nullptr);
            if (chdir(folder_.c_str()) == 0)
                execv(VRN718_BINARY, const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(pipe_ends[1]);
        // The pipe is full: the program waits for its reader.
        ASSERT_TRUE(wait_until(pid, [&] {
            int queued = 0;
            return ioctl(pipe_ends[0], FIONREAD, &queued) == 0 && queued >= 4096;
        }));
        kill(pid, SIGTERM);
        int status = 0;
        for (int waited_ms = 0; waitpid(pid, &status, WNOHANG) == 0; waited_ms += 10) {
            if (waited_ms == 10000) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "still waiting for the reader 10 s after SIGTERM";
                break;
            }
            usleep(10000);
        }
        EXPECT_EQ(shell_status(status), 128 + SIGTERM);
        EXPECT_NE(read_text(at("err")).find("standard output"), std::string::npos)
            << read_text(at("err"));
        close(pipe_ends[0]);
    }
}

namespace {

constexpr char kPlanter[] = "vrn718-planter";

// A second user of the machine, made once: the one who plants things where root works.
std::optional<uid_t> second_user() {
    if (!getpwnam(kPlanter))
        system((std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") +
                kPlanter + " 2>/dev/null")
                   .c_str());
    const passwd* user = getpwnam(kPlanter);
    if (!user) return std::nullopt;
    return user->pw_uid;
}

// Things of the second user's: what they could make themselves in a folder they may write.
void plant_link(const fs::path& target, const fs::path& at, uid_t owner) {
    fs::create_symlink(target, at);
    ASSERT_EQ(lchown(at.c_str(), owner, owner), 0);
}

}  // namespace

// Run as root next to a second user who plants a hard link, a FIFO or a link where root works:
// each run ends with status 4 and says why, and the file or folder behind stays as it was.
TEST_F(StopsAndOutputs, AsRootWhatAnotherUserPlantsDecidesNothing) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the runs are root's, the planted things another user's";
    std::optional<uid_t> planter = second_user();
    if (!planter) GTEST_SKIP() << "no second user could be made (useradd)";
    // Root's own: a secret file, a folder and a keypad's memory, none of which a run may touch.
    fs::create_directories(folder_ / "victim");
    std::ofstream(at("victim/secret")) << "root's secret";
    make_new_keypad("victim/keypad.mem");
    make_new_keypad("k.mem");
    ASSERT_EQ(shell(std::string(VRN718_BINARY) + " convert full_map.txt map.txt"), 0);
    const std::string map = read_text(at("map.txt"));
    // A sticky folder everyone may write, and the second user's home as sudo -E keeps it.
    fs::create_directories(folder_ / "sticky");
    ASSERT_EQ(chmod(at("sticky").c_str(), 01777), 0);
    fs::create_directories(folder_ / "home/.local/state");
    ASSERT_EQ(shell("chown -R " + std::to_string(*planter) + " home"), 0);
    ASSERT_EQ(link(at("victim/secret").c_str(), at("sticky/t.log").c_str()), 0);
    ASSERT_EQ(mkfifo(at("sticky/out").c_str(), 0666), 0);
    ASSERT_EQ(chown(at("sticky/out").c_str(), *planter, *planter), 0);
    plant_link(folder_ / "victim", folder_ / "sticky/maps", *planter);
    plant_link(folder_ / "victim", folder_ / "home/.local/state/vrn718", *planter);
    plant_link(folder_ / "victim/keypad.mem", folder_ / "sticky/sym.mem", *planter);
    ASSERT_EQ(link(at("victim/keypad.mem").c_str(), at("sticky/hard.mem").c_str()), 0);

    const std::string kByPlanter = std::string(": a symbolic link of another user (") + kPlanter +
                                   ", uid " + std::to_string(*planter) + "), not followed";
    const std::string sim = " --sim-memory k.mem ";
    const std::string kept_home =
        "env -u XDG_STATE_HOME HOME=" + at("home") + " SUDO_USER=" + kPlanter + " ";
    struct Case {
        std::string command, err;
    } cases[] = {
        {sim + "--trace sticky/t.log verify map.txt",
         "sticky/t.log: it has more than one name (a hard link), so another file may be behind it"},
        {sim + "read sticky/out", "sticky/out: not a regular file; nothing was written"},
        {" convert map.txt sticky/out", "sticky/out: not a regular file; nothing was written"},
        {" legend map.txt sticky/out", "sticky/out: not a regular file; nothing was written"},
        {" convert map.txt sticky/maps/secret",
         "sticky/maps" + kByPlanter + "; nothing was written"},
        {" --sim-memory sticky/sym.mem verify map.txt", "sticky/sym.mem" + kByPlanter},
        {" --sim-memory sticky/hard.mem verify map.txt",
         "sticky/hard.mem: it has more than one name (a hard link), so another file may be behind "
         "it"},
        {" --trace map.txt" + sim + "write map.txt",
         "map.txt: a key map of the command, cannot be the trace too"},
    };
    auto untouched = [&] {
        EXPECT_EQ(read_text(at("victim/secret")), "root's secret");
        EXPECT_EQ(lines_of(at("victim/keypad.mem")), lines_of(at("k.mem")));
        std::vector<std::string> names = names_in(folder_ / "victim");
        EXPECT_EQ(names, (std::vector<std::string>{"keypad.mem", "secret"}));
        EXPECT_EQ(read_text(at("map.txt")), map);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(shell(std::string(VRN718_BINARY) + c.command + " 2>err >/dev/null"), 4);
        EXPECT_EQ(read_text(at("err")), "vrn718: " + c.err + "\n");
        untouched();
    }
    // The state folder under the kept HOME: a link of the second user's, then a folder of theirs.
    for (bool folder : {false, true}) {
        if (folder) {
            fs::remove(folder_ / "home/.local/state/vrn718");
            fs::create_directory(folder_ / "home/.local/state/vrn718");
            ASSERT_EQ(chown(at("home/.local/state/vrn718").c_str(), *planter, *planter), 0);
        }
        EXPECT_EQ(shell(kept_home + VRN718_BINARY + " verify map.txt 2>err >/dev/null"), 4);
        std::string err = read_text(at("err"));
        EXPECT_NE(err.find(at("home/.local/state/vrn718") +
                           (folder ? ": the state folder belongs to another user ("
                                   : ": a symbolic link, not a folder of the program's own")),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("set XDG_STATE_HOME"), std::string::npos) << err;
        untouched();
    }
    EXPECT_TRUE(fs::is_empty(folder_ / "home/.local/state/vrn718"));
}

// A technician's USB stick: FAT has no unnamed files and no hard links, so the writer names its new
// file at random and renames it into place. The image is mounted by the kernel where it has vfat,
// else through FUSE (fusefat), the same file system in user space.
TEST_F(StopsAndOutputs, OnAFatStickBackupsTheMemoryFileAndReplacedMapsWork) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: mounting a FAT image";
    if (shell("command -v mkfs.vfat >/dev/null") != 0) GTEST_SKIP() << "no mkfs.vfat (dosfstools)";
    ASSERT_EQ(shell("truncate -s 8M fat.img && mkfs.vfat fat.img >/dev/null && mkdir stick"), 0);
    bool mounted = shell("mount -t vfat -o loop fat.img stick 2>/dev/null") == 0 ||
                   shell(
                       "command -v fusefat >/dev/null && fusefat -o rw+ fat.img stick "
                       ">/dev/null 2>&1") == 0;
    if (!mounted) GTEST_SKIP() << "neither the kernel (vfat) nor FUSE (fusefat) mounts FAT here";
    struct Unmount {
        std::string stick;
        ~Unmount() { system(("umount " + stick).c_str()); }
    } unmount{at("stick")};
    ASSERT_EQ(
        shell("cat " + (kFullMap.parent_path() / "small_map.txt").string() + " >stick/map.txt"), 0);
    const std::string program = std::string(VRN718_BINARY) + " ";
    const std::string on_stick = "XDG_STATE_HOME=$PWD/stick/state " + program;
    EXPECT_EQ(shell(on_stick + "--sim-memory stick/k.mem apply stick/map.txt 2>err"), 0)
        << read_text(at("err"));
    EXPECT_EQ(shell(on_stick + "apply stick/map.txt 2>err"), 0) << read_text(at("err"));
    // A backup of each keypad's memory before it was programmed, and the default one's memory.
    EXPECT_EQ(names_in(folder_ / "stick/state/vrn718/backups").size(), 2u);
    EXPECT_EQ(fs::file_size(folder_ / "stick/state/vrn718/keypad.mem"), 4096u);
    for (int run = 0; run < 2; ++run)  // made, then replaced
        EXPECT_EQ(shell(program + "convert stick/map.txt stick/map.kmp 2>err"), 0)
            << read_text(at("err"));
    EXPECT_EQ(shell(program + "--sim-memory stick/k.mem verify stick/map.kmp 2>err"), 0)
        << read_text(at("err"));
    EXPECT_EQ(names_in(folder_ / "stick"),
              (std::vector<std::string>{"k.mem", "map.kmp", "map.txt", "state"}));
}
