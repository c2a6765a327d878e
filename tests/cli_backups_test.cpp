// SPDX-License-Identifier: GPL-3.0-or-later
// backups: the listing (text and --json), restore and prune.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "support/command_test.h"

namespace {

// A map of every key, contents past the first few hundred bytes of the keypad's memory.
const std::string kFullMap = read_text(VRN_TEST_DATA_DIR "/vm/full_map.txt");
// A0, B0 and C0 are neighbours, which gives the listing a run to shorten to "A0-C0", while A1 and
// K4 stay single: five keys in all.
const std::string kSmall = std::string(kOptions) +
                           "A0 ascii \"Total\\r\"\n"
                           "B0 ascii \"Sub\\r\"\n"
                           "C0 ascii \"x\"\n"
                           "A1 scan 1C E0 75\n"
                           "K4 special Num\n";

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Backup names carry UTC times but the listing shows local ones, so the fixture fixes the time
// zone for each test and puts the caller's back afterwards.
class Backups : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        const char* tz = getenv("TZ");
        had_tz_ = tz != nullptr;
        // Copied before setenv, because the pointer from getenv may no longer be valid once the
        // variable is changed.
        if (tz) saved_tz_ = tz;
        // POSIX counts the offset westwards, so -1 means UTC+1: a name with T090000Z is listed as
        // 10:00:00+01:00.
        setenv("TZ", "CET-1", 1);  // an hour east of UTC, no summer time
        tzset();
        write_file("full.txt", kFullMap);
        write_file("small.txt", kSmall);
    }
    void TearDown() override {
        if (had_tz_)
            setenv("TZ", saved_tz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        CommandTest::TearDown();
    }
    std::string folder() const { return path("state/vrn718/backups"); }
    // Puts a file straight into the backup folder, without a run of the program. Only the folder
    // goes through the shell, so a name may hold bytes the shell would mistreat. A failed ASSERT
    // here leaves this helper only, not the test that called it.
    void plant(const std::string& name, const std::string& text) {
        ASSERT_EQ(system(("mkdir -p '" + folder() + "'").c_str()), 0);
        write_file("state/vrn718/backups/" + name, text);
    }

    // Tells a TZ that was unset from one that was set but empty, since the two are put back
    // differently.
    bool had_tz_ = false;
    std::string saved_tz_;
};

// Two backups share one second; the one with "-2" was made later, so it is number 1. A name
// without a host part shows "-" in that column.
TEST_F(Backups, TheListingGivesTimeHostDeviceAndKeysNewestFirst) {
    plant("till3-serio_raw0-20250301T090000Z.txt", kSmall);
    // The quote opens at column 10 and "broken" fills 11 to 16, so the closing quote is missed at
    // column 17. The file keeps its number in the listing, and the command still succeeds.
    plant("sim-20250301T080000Z.txt", "A0 ascii \"broken\n");
    plant("till3-serio_raw0-20250301T090000Z-2.txt", std::string(kOptions));
    ASSERT_EQ(run({"backups"}), 0) << err_;
    EXPECT_EQ(out_, "1  2025-03-01T10:00:00+01:00  till3  serio_raw0  0 keys  " + folder() +
                        "/till3-serio_raw0-20250301T090000Z-2.txt\n"
                        "2  2025-03-01T10:00:00+01:00  till3  serio_raw0  5 keys: A0-C0 A1 K4  " +
                        folder() +
                        "/till3-serio_raw0-20250301T090000Z.txt\n"
                        "3  2025-03-01T09:00:00+01:00  -  sim  unreadable: "
                        "sim-20250301T080000Z.txt:1:17: expected the closing quote  " +
                        folder() + "/sim-20250301T080000Z.txt\n");

    ASSERT_EQ(run({"backups", "--json"}), 0) << err_;
    EXPECT_TRUE(has(out_, "\"command\": \"backups\"")) << out_;
    EXPECT_TRUE(has(out_,
                    "\"backups\": [{\"number\": 1, \"time\": \"2025-03-01T10:00:00+01:00\", "
                    "\"host\": \"till3\", \"device\": \"serio_raw0\", \"label\": "
                    "\"till3-serio_raw0\", \"path\": \"" +
                        folder() + "/till3-serio_raw0-20250301T090000Z-2.txt\""))
        << out_;
    // The JSON names each key by itself; only the text listing shortens runs.
    EXPECT_TRUE(has(out_, "\"keys\": [\"A0\", \"B0\", \"C0\", \"A1\", \"K4\"], \"problem\": null}"))
        << out_;
    EXPECT_TRUE(has(out_,
                    "\"problem\": \"sim-20250301T080000Z.txt:1:17: expected the closing "
                    "quote\"}]}"))
        << out_;
}

// A name is any bytes: what the listing shows of it cannot steer the terminal.
TEST_F(Backups, ControlCharactersInANameDoNotReachTheTerminal) {
    // Escape, "]0;", a text and the bell form the well-known sequence that sets a terminal's
    // window title.
    plant("evil\x1B]0;x\x07-20250301T090000Z.txt", kSmall);
    ASSERT_EQ(run({"backups"}), 0) << err_;
    EXPECT_FALSE(has(out_, "\x1B")) << out_;
    EXPECT_FALSE(has(out_, "\x07")) << out_;
    // Both bytes appear as visible \x escapes, and the two spaces on either side show that the
    // name stays within one column.
    EXPECT_TRUE(has(out_, "  evil\\x1B]0;x\\x07  ")) << out_;
}

// restore is apply of a backup: it puts back what the keypad held before, and can be undone by the
// backup it makes itself.
TEST_F(Backups, RestorePutsTheKeypadsPreviousMapBack) {
    // Each write backs up what was there before it: this one the new keypad's empty map, the next
    // one the full map. So the newest backup is the full map when restore runs.
    ASSERT_EQ(run({"apply", path("full.txt")}), 0) << err_;
    ASSERT_EQ(run({"apply", path("small.txt")}), 0) << err_;
    ASSERT_EQ(run({"backups"}), 0) << err_;
    EXPECT_TRUE(has(out_, "1  ")) << out_;
    EXPECT_TRUE(has(out_, "  " + host_name() + "  sim  ")) << out_;

    // Without a number, restore takes the newest backup, here the full map, and saves the small
    // map first.
    ASSERT_EQ(run({"backups", "restore", "--json"}), 0) << err_;
    EXPECT_TRUE(has(out_, "\"command\": \"backups restore\", \"changed\": true")) << out_;
    EXPECT_TRUE(has(out_, "\"verified\": true")) << out_;
    ASSERT_EQ(run({"verify", path("full.txt")}), 0) << err_;
    EXPECT_EQ(err_, "vrn718: the keypad holds " + path("full.txt") + "\n");

    // The restore backed up the small map; the third newest is the new keypad's.
    ASSERT_EQ(run({"backups", "restore", "1"}), 0) << err_;
    ASSERT_EQ(run({"verify", path("small.txt")}), 0) << err_;
    // By now the backups are, newest first: full, small, full and the new keypad's empty map,
    // which is number 4. With --check no fifth one is made, so the message further down still
    // counts 4.
    ASSERT_EQ(run({"backups", "restore", "4", "--check"}), 0) << err_;
    EXPECT_TRUE(has(err_, "--check: nothing was written")) << err_;

    EXPECT_EQ(run({"backups", "restore", "9"}), 4);
    EXPECT_EQ(err_, "vrn718: no backup 9 of " + host_name() + "-sim in " + folder() +
                        " (4 backups; vrn718 backups lists them, --backup-name NAME picks a "
                        "keypad)\n");
    // Numbers count within one keypad's backups only, so number 1 exists for this host's keypad
    // and not for till9.
    EXPECT_EQ(run({"backups", "restore", "1", "--backup-name", "till9"}), 4);
    EXPECT_TRUE(has(err_, "no backup 1 of till9 in ")) << err_;

    // A file of one's own, as apply takes it.
    ASSERT_EQ(run({"backups", "restore", path("full.txt")}), 0) << err_;
    ASSERT_EQ(run({"verify", path("full.txt")}), 0) << err_;
    EXPECT_EQ(run({"backups", "restore", path("missing.txt")}), 4);
}

// prune keeps the newest of each keypad and removes only regular files named as backups, in the
// folder itself: never what a link there points to.
TEST_F(Backups, PruneKeepsTheNewestOfEachKeypadAndFollowsNoLink) {
    // till3-sim has three backups and till4-sim one. The one of till4-sim is older than both that
    // get removed, yet stays as the newest of its own keypad.
    for (const char* name :
         {"till3-sim-20250301T090000Z.txt", "till3-sim-20250301T100000Z.txt",
          "till3-sim-20250301T100000Z-2.txt", "till4-sim-20250301T080000Z.txt", "notes.txt"})
        plant(name, kSmall);
    write_file("outside.txt", kSmall);
    // The link and the folder below bear valid backup names with the oldest dates, so prune would
    // remove them first if it went by name alone.
    ASSERT_EQ(symlink(path("outside.txt").c_str(),
                      (folder() + "/till3-sim-20240101T000000Z.txt").c_str()),
              0);
    ASSERT_EQ(mkdir((folder() + "/till3-sim-20230101T000000Z.txt").c_str(), 0700), 0);

    ASSERT_EQ(run({"backups", "prune", "--keep", "1"}), 0) << err_;
    EXPECT_EQ(out_, "removed " + folder() + "/till3-sim-20250301T100000Z.txt\nremoved " + folder() +
                        "/till3-sim-20250301T090000Z.txt\n");
    EXPECT_EQ(err_, "vrn718: removed 2 backups, kept the newest 1 of each of 2 keypads\n");
    EXPECT_EQ(names_in(folder()),
              (std::vector<std::string>{
                  "notes.txt", "till3-sim-20230101T000000Z.txt", "till3-sim-20240101T000000Z.txt",
                  "till3-sim-20250301T100000Z-2.txt", "till4-sim-20250301T080000Z.txt"}));
    EXPECT_EQ(read_file("outside.txt"), kSmall);

    // The option is also taken as one word with "=". A second prune finds nothing more to remove
    // and still succeeds.
    ASSERT_EQ(run({"backups", "prune", "--keep=1", "--json"}), 0) << err_;
    EXPECT_TRUE(has(out_, "\"removed\": []}")) << out_;
    // Each keypad keeps one at the least.
    const char* keep_none[] = {"vrn718", "backups", "prune", "--keep", "0"};
    // The parser is called directly: a count of 0 is refused there, before any folder is looked
    // at.
    cli::Options options;
    std::string error;
    EXPECT_EQ(cli::parse_options(5, keep_none, &options, &error), cli::Command::kUsageError);
    EXPECT_EQ(error, "bad count '0' for --keep (1 or more)");
}

}  // namespace
