// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/backends.h"
#include "cli/backups.h"
#include "cli/options.h"
#include "core/model/keymap.h"
#include "core/navigator/keypad_commands.h"
#include "link/channel.h"
#include "platform/os/state_folder.h"
#include "platform/ports/ports.h"
#include "platform/ports/serio_sysfs.h"
#include "sim/keypad_image.h"
#include "sim/keypad_memory.h"
#include "support/program_test.h"
#include "support/pty_keypad.h"
#include "support/sim_keypad.h"

namespace {

namespace fs = std::filesystem;

// The owner given to a planted symbolic link; the expected refusal names this user with the same
// number, 65534.
constexpr uid_t kNobody = 65534;

// Gives a test an empty folder for memory files and traces, and the worked example to run against
// the backend it has opened.
class Backends : public ProgramTest {
  protected:
    // The base fixture is set up first, since the write checks set here are to hold over whatever
    // it leaves.
    void SetUp() override {
        ProgramTest::SetUp();
        // What goes over the link for the programming alone, as with --no-verify.
        pipeline::WriteChecks checks;
        checks.no_backup = checks.no_verify = true;
        set_write_checks(checks);
        // The process id keeps test processes that run side by side out of each other's folder;
        // remove_all clears what an earlier process with the same id may have left.
        folder_ = fs::path(::testing::TempDir()) / ("backends-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // Backends are closed before their folder goes, so that no open memory file or trace is
    // deleted under them, and the base fixture comes down last.
    void TearDown() override {
        app::close_backends();
        fs::remove_all(folder_);
        ProgramTest::TearDown();
    }

    std::string in_folder(const std::string& name) const { return (folder_ / name).string(); }

    // The worked example: key 2 of kind 2 holding 1C 32.
    // A run that fails shows its reason after the outcome: one key more.
    void program_worked_example(bool fails) {
        set_key(0, 0, SCAN_CODE, {0x1C, 0x32});
        // Keys are queued before run_program, which plays them: a key missing here would leave the
        // run without its input.
        press({"Alt+W", "y", "Enter"});
        if (fails) press({"Enter"});
        press({"Alt+X"});
        run_program();
    }

    // Splits a file at its newlines, which are dropped. A file that cannot be opened gives an
    // empty vector, so a missing trace shows up as a failed comparison, not as an error of its
    // own.
    static std::vector<std::string> lines_of(const std::string& path) {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

    fs::path folder_;
};

// What the keypad receives in the worked example, each byte answered, as the trace has it: from a
// run of the program on the simulated keypad, in a fixture of its own.
class WorkedExampleReference : public Backends {
  public:
    // The test framework declares TestBody pure virtual; this empty one lets the fixture be made
    // as a plain object, outside the TEST macros.
    void TestBody() override {}
    // Calls SetUp and TearDown itself, because no test runner drives this object. Each byte the
    // keypad got becomes two trace lines: 0xEB gives "> EB" and "< FA". The answer is not recorded
    // but written in as FA, so the result fits a run without faults only.
    std::vector<std::string> acknowledged() {
        SetUp();
        std::vector<std::string> lines;
        char line[8];
        set_key(0, 0, SCAN_CODE, {0x1C, 0x32});
        {
            // The inner block ends the simulated keypad's life before TearDown runs.
            SimKeypad reference;
            // The same keys as program_worked_example presses for a run that succeeds; the two
            // must stay alike, or the traces would differ for no fault of the link.
            press({"Alt+W", "y", "Enter", "Alt+X"});
            run_program();
            for (uint8_t byte : reference.sent()) {
                snprintf(line, sizeof line, "> %02X", byte);
                lines.emplace_back(line);
                lines.emplace_back("< FA");
            }
        }
        TearDown();
        return lines;
    }
};

// One run of the worked example under one fault of the simulated keypad, with the trace lines it
// must leave.
struct TraceCase {
    const char* name;
    sim::Fault::Kind fault;
    std::vector<std::string> lines;  // with no fault: those of WorkedExampleReference
};

// Names the case in test names and failure messages.
void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << c.name;
}

// In the absent case the three bytes are still sent, and each wait for an answer leaves a timeout
// line. In the stuck case the same three tries time out before the write, so no line starts with
// ">".
const TraceCase kTraceCases[] = {
    {"answered", sim::Fault::kNone, {}},
    {"absent",
     sim::Fault::kAbsent,
     {"> EB", "< timeout", "> ED", "< timeout", "> 00", "< timeout"}},
    // Busy before each byte: nothing is written.
    {"stuck", sim::Fault::kStuck, {"< timeout", "< timeout", "< timeout"}},
};

class BackendsTrace : public Backends, public ::testing::WithParamInterface<TraceCase> {
  protected:
    // The reference must run before this fixture's own SetUp. Both use the same folder name, as
    // they share a process id, and the reference's TearDown closes the backends and removes that
    // folder; the other way round it would take this test's folder away.
    void SetUp() override {
        acknowledged_ = WorkedExampleReference().acknowledged();
        Backends::SetUp();
    }
    std::vector<std::string> acknowledged_;
};

TEST_P(BackendsTrace, TheTraceHoldsEveryByteOnTheLinkAndEveryWaitThatRanOut) {
    const TraceCase& c = GetParam();
    cli::Options options;
    options.sim_memory = in_folder("keypad.mem");
    options.sim_fault.kind = c.fault;
    options.trace = in_folder("trace");
    ASSERT_EQ(app::open_backends(options), "") << c.name;
    // A fault makes the run fail, which needs the extra Enter to get past the reason shown.
    program_worked_example(c.fault != sim::Fault::kNone);
    // The trace is read only after the close, when nothing more can be added to it.
    app::close_backends();
    EXPECT_EQ(lines_of(options.trace), c.fault == sim::Fault::kNone ? acknowledged_ : c.lines)
        << c.name;
}

// No name generator is given, so the tests are numbered 0 to 2 in the order of kTraceCases, and
// PrintTo supplies the readable name.
INSTANTIATE_TEST_SUITE_P(Each, BackendsTrace, ::testing::ValuesIn(kTraceCases));

// Programs the keypad in one run, closes it, then opens the same memory file again and reads the
// key map back over the link. The two runs share nothing but that file and what the process keeps.
TEST_F(Backends, TheSimulatedKeypadKeepsItsKeyMapForTheNextRun) {
    cli::Options options;
    options.sim_memory = in_folder("keypad.mem");
    ASSERT_EQ(app::open_backends(options), "");
    program_worked_example(false);
    app::close_backends();

    ASSERT_EQ(app::open_backends(options), "");
    LINK_PORT port = link_port(platform::port_backend());
    // Both bytes must be acknowledged with FA before the keypad's stream is read.
    EXPECT_EQ(send_cmd(port, 0xEC), 0xFA);
    EXPECT_EQ(send_cmd(port, 0x80), 0xFA);
    // send_cmd lifts its own mask before it returns, so IRQ 1 is masked again for the whole read;
    // on a real controller the keyboard interrupt could otherwise take bytes of the stream.
    mask_irq1(port);
    std::vector<uint8_t> stream;
    // The read ends at the byte FD, when a wait runs out, or at 2000 bytes, so a stream without
    // its end cannot keep the test going for ever.
    while (wait_keyboard_byte(port) && stream.size() < 2000) {
        stream.push_back(read_port(port, platform::kPortData));
        // Checked after the push, so the closing FD is part of what is compared.
        if (stream.back() == 0xFD) break;
    }
    unmask_irq1(port);
    // The expected memory is built from the worked example's values, not read from the file, so a
    // wrong file cannot confirm itself.
    sim::Memory programmed = programmed_memory(0x03, 0x0F, {{2, SCAN_CODE, {0x1C, 0x32}}});
    // The image is passed through transfer_encode because the stream was collected on the port
    // side of the link.
    EXPECT_EQ(stream, sim::transfer_encode(sim::keypad_image(programmed)));
}

// Each case must fail with its exact message; open_backends returns an empty string on success.
TEST_F(Backends, WhatCannotBeOpenedIsNamedWithTheReason) {
    std::ofstream(in_folder("short.mem")) << "too short";
    fs::create_directories(in_folder("a-folder"));
    // Another program holds this memory file, and this device.
    std::string error;
    // The object is kept until the test ends, since the "memory file in use" case needs the file
    // still held.
    std::unique_ptr<sim::MemoryFile> held = sim::MemoryFile::open(in_folder("held.mem"), &error);
    ASSERT_NE(held, nullptr) << error;
    // A pseudo-terminal stands in for the device node. O_NOCTTY keeps it from becoming the test's
    // controlling terminal, and grantpt and unlockpt must both succeed before its other side can
    // be opened.
    int pty = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_TRUE(pty >= 0 && grantpt(pty) == 0 && unlockpt(pty) == 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
    std::string held_device = ptsname(pty);
    int holder = open(held_device.c_str(), O_RDWR | O_NOCTTY);
    // A flock belongs to the open file, not to the process, so this lock also stops a second open
    // made by the same process, as another program's would.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    FakeSerioSysfs sysfs(held_device, "01");
    const std::string not_serio = ": not a serio_raw device (no port under " +
                                  platform::sysfs_root() +
                                  "/bus/serio/devices has it; 'vrn718 ports' tells how to hand one "
                                  "to serio_raw)";
    // Fills in the three fields the cases differ in; an empty string leaves that one out.
    auto options = [](std::string device, std::string sim_memory, std::string trace) {
        cli::Options o;
        o.device = std::move(device);
        o.sim_memory = std::move(sim_memory);
        o.trace = std::move(trace);
        return o;
    };
    struct Case {
        const char* name;
        cli::Options options;
        std::string error;
    } cases[] = {
        {"device", options(in_folder("serio_raw0"), "", ""),
         in_folder("serio_raw0") + ": No such file or directory"},
        {"memory file folder", options("", in_folder("none/keypad.mem"), ""),
         in_folder("none/keypad.mem") + ": No such file or directory"},
        {"memory file size", options("", in_folder("short.mem"), ""),
         in_folder("short.mem") + ": not a keypad memory file (it must hold exactly 4096 bytes)"},
        {"memory file is a folder", options("", in_folder("a-folder"), ""),
         in_folder("a-folder") + ": Is a directory"},
        {"trace", options("", in_folder("keypad.mem"), in_folder("none/trace")),
         in_folder("none/trace") + ": No such file or directory"},
        {"memory file in use", options("", in_folder("held.mem"), ""),
         in_folder("held.mem") + " is in use by another program"},
        {"device in use", options(held_device, "", ""),
         held_device + " is in use by another program"},
        {"device that is a file", options(in_folder("short.mem"), "", ""),
         in_folder("short.mem") + not_serio},
        {"character device that no serio port has", options("/dev/null", "", ""),
         "/dev/null" + not_serio},
    };
    for (const Case& c : cases) EXPECT_EQ(app::open_backends(c.options), c.error) << c.name;
    // The lock must last through the loop, so the holder is closed only here.
    close(holder);
    close(pty);
}

// Returns the file with its newlines, unlike lines_of; a file that cannot be opened reads as
// empty.
std::string text_of(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The trace is opened as root, in folders others may write: it never goes through a link of
// another user, never writes into a file through a hard link at its name, never waits for a
// FIFO's reader, never writes into a device or into the keypad's own memory.
TEST_F(Backends, TheTraceRefusesWhatItWouldOverwriteOrHangOn) {
    std::string memory = in_folder("keypad.mem");
    std::string victim = in_folder("victim");
    std::ofstream(victim) << "victim";
    ASSERT_EQ(symlink(victim.c_str(), in_folder("link.log").c_str()), 0);
    ASSERT_EQ(mkfifo(in_folder("fifo.log").c_str(), 0600), 0);
    cli::Options options;
    options.sim_memory = memory;
    ASSERT_EQ(app::open_backends(options), "");  // the memory file now exists
    app::close_backends();
    // A copy of the keypad's memory from before the refused traces, to show later that none of
    // them changed or truncated it.
    sim::Memory before{};
    std::string error;
    ASSERT_TRUE(sim::load_memory_file(memory, &before, &error)) << error;
    struct Case {
        std::string trace, error;
    };
    // A vector, not an array, because one more case is added below when the test runs as root. The
    // link to-memory.log is named here but made just after the list.
    std::vector<Case> cases = {
        {in_folder("fifo.log"),
         in_folder("fifo.log") + ": not a regular file or terminal, cannot be the trace"},
        {"/dev/full", "/dev/full: not a regular file or terminal, cannot be the trace"},
        {memory, memory + ": the simulated keypad's memory file, cannot be the trace"},
        {in_folder("to-memory.log"),
         in_folder("to-memory.log") + ": the simulated keypad's memory file, cannot be the trace"},
    };
    ASSERT_EQ(symlink(memory.c_str(), in_folder("to-memory.log").c_str()), 0);
    // Giving a link to another user takes root, so other users skip this case. lchown changes the
    // link itself, where chown would follow it and change the victim's owner.
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(in_folder("link.log").c_str(), kNobody, kNobody), 0);
        cases.push_back(
            {in_folder("link.log"),
             in_folder("link.log") +
                 ": a symbolic link of another user (nobody, uid 65534), not followed"});
    }
    for (const Case& c : cases) {
        options.trace = c.trace;
        // Starts at the wrong value, so the check below fails if open_backends does not set it.
        app::OpenFailure failure = app::OpenFailure::kKeypad;
        EXPECT_EQ(app::open_backends(options, &failure), c.error);
        EXPECT_EQ(failure, app::OpenFailure::kTrace) << c.trace;
    }
    EXPECT_EQ(text_of(victim), "victim");
    sim::Memory after{};
    ASSERT_TRUE(sim::load_memory_file(memory, &after, &error)) << error;
    EXPECT_EQ(after, before);

    // A hard link at the name is refused; an old trace is replaced by a new file, which the old
    // trace is no part of.
    ASSERT_EQ(link(victim.c_str(), in_folder("hard.log").c_str()), 0);
    options.trace = in_folder("hard.log");
    EXPECT_EQ(app::open_backends(options),
              options.trace +
                  ": it has more than one name (a hard link), so another file may be behind it");
    // Refusing is not enough: an open that truncated the file before looking at its link count
    // would leave the victim empty.
    EXPECT_EQ(text_of(victim), "victim");
    options.trace = in_folder("old.log");
    // If the new trace were appended, this text would still be the first line and the check for ">
    // EB" would fail.
    std::ofstream(options.trace) << "an old trace that is longer than the new one\n";
    ASSERT_EQ(app::open_backends(options), "");
    LINK_PORT port = link_port(platform::port_backend());
    send_cmd(port, CMD_SET_ADDRESS);
    // The result is checked as well, since closing can report a failure of its own.
    EXPECT_EQ(app::close_backends(), "");
    std::vector<std::string> lines = lines_of(options.trace);
    // An assertion that stops the test, because lines[0] on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "> EB");
    EXPECT_EQ(text_of(options.trace).find("old trace"), std::string::npos);
}

// Sets an environment variable, or removes it, for as long as it lives.
class ScopedEnv {
  public:
    // A null value removes the variable. The old value is copied into a string, as the pointer
    // from getenv may not outlive the setenv that follows.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty optional means the variable was not set, which differs from one set to an empty
    // string, so each is put back as it was.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // The pointer is kept, not a copy, so the name must outlive the object; the string literals
    // used here do.
    const char* name_;
    std::optional<std::string> old_;
};

// The state folder does not exist yet, so opening the default path has to make it along with the
// 4096-byte file.
TEST_F(Backends, TheDefaultMemoryFileGetsItsFolder) {
    std::string state_home = in_folder("state");
    ScopedEnv xdg("XDG_STATE_HOME", state_home.c_str());
    cli::Options options;
    options.sim_memory = platform::default_sim_memory_path();
    ASSERT_EQ(app::open_backends(options), "");
    EXPECT_EQ(fs::file_size(state_home + "/vrn718/keypad.mem"), 4096u);

    // A second guard on the same name works because locals are destroyed in reverse: this one
    // brings back the test's folder, then the first restores what was there before the test.
    ScopedEnv no_xdg("XDG_STATE_HOME", nullptr);
    ScopedEnv no_home("HOME", nullptr);
    options.sim_memory = platform::default_sim_memory_path();
    // With both variables gone some reason must come back; its wording is left open.
    EXPECT_NE(app::open_backends(options), "");
}

// The state folder and its backups must be the program's own, as ssh asks of ~/.ssh; a backup
// that fails takes the folders it made with it.
TEST_F(Backends, TheStateFolderIsTheProgramsOwnOrNotUsed) {
    std::string state_home = in_folder("state");
    ScopedEnv xdg("XDG_STATE_HOME", state_home.c_str());
    // A test run started through sudo would carry this variable, and the outcome should not depend
    // on who started it.
    ScopedEnv no_sudo("SUDO_USER", nullptr);
    std::string state = state_home + "/vrn718";
    std::string error;
    std::vector<std::string> created;
    ASSERT_TRUE(platform::make_private_folders(state + "/backups", &error, &created)) << error;
    // The folders that were made are listed from the outermost inwards; the test's own folder
    // existed before, so it is not among them.
    EXPECT_EQ(created, (std::vector<std::string>{state_home, state, state + "/backups"}));
    EXPECT_EQ(fs::status(state).permissions(), fs::perms::owner_all);

    fs::create_directories(in_folder("elsewhere"));
    // One way to spoil the folders: plant makes it, and error is what make_private_folders must
    // then say. The link case stands last because it replaces the state folder, which the cases
    // before it need.
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string error;
        bool memory_refused = true;  // the memory file lives in the state folder, not in backups
    } cases[] = {
        {"open to others", [&] { chmod(state.c_str(), 0777); },
         state + ": others may write into it (mode 0777); chmod go-w " + state},
        {"backups open to the group", [&] { chmod((state + "/backups").c_str(), 0770); },
         state + "/backups: others may write into it (mode 0770); chmod go-w " + state + "/backups",
         false},
        {"a link",
         [&] {
             fs::remove_all(state);
             fs::create_directory_symlink(in_folder("elsewhere"), state);
         },
         state + ": a symbolic link, not a folder of the program's own"},
    };
    for (const Case& c : cases) {
        c.plant();
        EXPECT_FALSE(platform::make_private_folders(state + "/backups", &error)) << c.name;
        EXPECT_EQ(error, c.error);
        cli::Options options;
        options.sim_memory = platform::default_sim_memory_path();
        EXPECT_EQ(app::open_backends(options), c.memory_refused ? c.error : "") << c.name;
        // The case with open backups does open the memory file, so it is closed before the next
        // one.
        app::close_backends();
        // Takes back the planted mode, so that the next case meets its own trouble and not this
        // one's. After the link case chmod follows the link, which does no harm to the check
        // below.
        chmod(state.c_str(), 0700);
        chmod((state + "/backups").c_str(), 0700);
    }
    // Nothing was written through the planted link.
    EXPECT_TRUE(fs::is_empty(in_folder("elsewhere")));

    // A backup that cannot be written (a name too long for the folder) leaves no folder behind.
    fs::remove_all(state_home);
    std::string path;
    // A name of 300 characters is over the 255-byte limit of the usual Linux file systems, so the
    // write fails although the folders can be made.
    EXPECT_FALSE(pipeline::save_backup(KeyMapSnapshot{}, std::string(300, 'x'), &path, &error));
    EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(state_home));
}

}  // namespace
