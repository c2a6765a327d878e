// SPDX-License-Identifier: GPL-3.0-or-later
// apply, backups, --json, --quiet and the exit statuses of the commands without the screen.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/keymap_text.h"
#include "files/snapshot.h"
#include "pipeline/backups.h"
#include "support/command_test.h"

namespace {

using Apply = CommandTest;

// The contents stay below address 640 of the keypad's memory.
const std::string kTill = std::string(kOptions) +
                          "A0 ascii \"Total\\r\"\n"
                          "B2 scan 1C E0 75\n"
                          "C0 special Num\n";
const std::string kOtherTill = std::string(kOptions) +
                               "A0 ascii \"Sum\\r\"\n"
                               "B2 scan 1C E0 75\n"
                               "C0 special Num\n";

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(Apply, WritesOnlyWhatTheKeypadDoesNotHoldAndBacksUpWhatItHeld) {
    write_file("till.txt", kTill);
    write_file("other.txt", kOtherTill);
    ASSERT_EQ(run({"apply", path("till.txt"), "--json"}), 0) << err_;
    EXPECT_TRUE(has(out_, "\"changed\": true, \"failed\": false")) << out_;
    EXPECT_TRUE(has(out_, "\"verified\": true")) << out_;
    std::string said = err_, json = out_;
    std::vector<std::string> saved = backups();
    ASSERT_EQ(saved.size(), 1u);
    const std::string first_backup = saved[0];
    EXPECT_TRUE(has(said, "what it held is in " + saved[0])) << said;
    EXPECT_TRUE(has(json, "\"backup\": \"" + saved[0] + "\"")) << json;
    std::string programmed = read_file("keypad.mem");
    ASSERT_NE(programmed, "");

    // Again: the keypad holds the map, so only the read-out request goes out.
    ASSERT_EQ(run({"apply", path("till.txt"), "--json"}), 0) << err_;
    EXPECT_EQ(out_.rfind("{\"command\": \"apply\", \"changed\": false, \"failed\": false, \"msg\": "
                         "\"the keypad already holds " +
                             path("till.txt") + "; nothing was written\", \"verified\": true,",
                         0),
              0u)
        << out_;
    EXPECT_TRUE(has(out_, "\"backup\": null, \"bytes_sent\": 2, ")) << out_;
    EXPECT_EQ(err_,
              "vrn718: the keypad already holds " + path("till.txt") + "; nothing was written\n");
    EXPECT_EQ(backups().size(), 1u);

    // --check with another map says what would change and sends nothing of it.
    ASSERT_EQ(run({"apply", path("other.txt"), "--check"}), 0) << err_;
    EXPECT_EQ(err_, "vrn718: the keypad differs from " + path("other.txt") +
                        " in 1 key; --check: nothing was written\n");
    EXPECT_EQ(out_, "");
    EXPECT_EQ(read_file("keypad.mem"), programmed);
    EXPECT_EQ(backups().size(), 1u);
    // The JSON holds the differences its msg counts, without --diff too (but not both maps).
    ASSERT_EQ(run({"apply", path("other.txt"), "--check", "--json"}), 0) << err_;
    EXPECT_TRUE(has(out_, "\"differences\": [\"A0 keypad: ascii \\\"Total\\\\r\\\"\", \"A0 " +
                              path("other.txt") + ": ascii \\\"Sum\\\\r\\\"\"]}"))
        << out_;
    EXPECT_FALSE(has(out_, "\"diff\": ")) << out_;

    // --diff: the differing keys, the keypad's side first; in JSON both maps as text.
    ASSERT_EQ(run({"apply", path("other.txt"), "--check", "--diff"}), 0) << err_;
    EXPECT_EQ(out_,
              "A0 keypad: ascii \"Total\\r\"\nA0 " + path("other.txt") + ": ascii \"Sum\\r\"\n");
    ASSERT_EQ(run({"apply", path("other.txt"), "--check", "--diff", "--json"}), 0) << err_;
    EXPECT_TRUE(has(out_, "\"differences\": [\"A0 keypad: ascii \\\"Total\\\\r\\\"\", \"A0 "))
        << out_;
    EXPECT_TRUE(has(out_, "\"diff\": {\"before\": \"# vrn718 key map")) << out_;
    EXPECT_TRUE(has(out_, "A0 ascii \\\"Total\\\\r\\\"\\nC0 special Num")) << out_;
    EXPECT_TRUE(has(out_, "\"after\": \"# vrn718 key map")) << out_;
    EXPECT_TRUE(has(out_, "A0 ascii \\\"Sum\\\\r\\\"\\nC0 special Num")) << out_;
    EXPECT_EQ(read_file("keypad.mem"), programmed);

    // The other map for real: the backup now holds the first one.
    ASSERT_EQ(run({"apply", path("other.txt")}), 0) << err_;
    saved = backups();
    ASSERT_EQ(saved.size(), 2u);
    // Within one second the second backup is "-2"; either way the first comes last.
    EXPECT_EQ(saved[1], first_backup) << "newest first: " << saved[0];
    ASSERT_EQ(run({"diff", saved[0], path("till.txt")}), 0) << out_;
    ASSERT_EQ(run({"verify", path("other.txt")}), 0) << out_;
}

// What apply changed stays told once the keypad holds the map: the read-back that verified it
// has no differences of its own to give.
TEST_F(Apply, DiffTellsWhatAWriteChanged) {
    write_file("till.txt", kTill);
    write_file("other.txt", kOtherTill);
    ASSERT_EQ(run({"apply", path("till.txt"), "--no-backup"}), 0) << err_;
    std::string changed =
        "A0 keypad: ascii \"Total\\r\"\nA0 " + path("other.txt") + ": ascii \"Sum\\r\"\n";
    ASSERT_EQ(run({"apply", path("other.txt"), "--diff", "--no-backup"}), 0) << err_;
    EXPECT_EQ(out_, changed);
    EXPECT_TRUE(has(err_, "verified it")) << err_;
    ASSERT_EQ(run({"apply", path("till.txt"), "--json", "--no-backup"}), 0) << err_;
    EXPECT_TRUE(has(out_, "\"verified\": true")) << out_;
    EXPECT_TRUE(has(out_, "\"differences\": [\"A0 keypad: ascii \\\"Sum\\\\r\\\"\", \"A0 "))
        << out_;
}

// A till's full map, and the same with one key changed in place or grown by a byte.
class ApplyFullMap : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        std::string till = read_text(VRN_TEST_DATA_DIR "/vm/full_map.txt");
        ASSERT_TRUE(has(till, "A0 ascii \"Item 01\\r\"\n"));
        write_file("till.txt", till);
        write_file("one.txt", replaced(till, "\"Item 01\\r\"", "\"Item 91\\r\""));
        write_file("grown.txt", replaced(till, "\"Item 01\\r\"", "\"Item 001\\r\""));
    }
    static std::string replaced(std::string text, const std::string& what, const std::string& by) {
        return text.replace(text.find(what), what.size(), by);
    }
    // What a full write of the map leaves on a keypad holding what `memory` holds.
    std::string full_write_over(const std::string& memory, const std::string& map) {
        write_file("keypad.mem", memory);
        EXPECT_EQ(run({"write", path(map), "--no-backup", "--json"}), 0) << err_;
        EXPECT_TRUE(has(out_, "\"write\": \"full\"")) << out_;
        return read_file("keypad.mem");
    }
};

TEST_F(ApplyFullMap, OneChangedKeySendsOnlyItsBytesAndLeavesTheMemoryOfAFullWrite) {
    ASSERT_EQ(run({"write", path("till.txt"), "--no-backup"}), 0) << err_;
    std::string before = read_file("keypad.mem");
    ASSERT_EQ(run({"apply", path("one.txt"), "--json"}), 0) << err_;
    // "91\r" and its 0 at one address, the closing pair, and the two read-out requests.
    EXPECT_TRUE(has(out_,
                    "\"changed\": true, \"failed\": false, \"msg\": \"wrote what differed "
                    "from " +
                        path("one.txt") +
                        " to the keypad (10 of 3777 bytes) and verified "
                        "it; what it held is in "))
        << out_;
    EXPECT_TRUE(has(out_, "\"verified\": true")) << out_;
    EXPECT_TRUE(has(out_, "\"bytes_sent\": 14, ")) << out_;
    EXPECT_TRUE(has(out_, "\"write\": \"partial\"")) << out_;
    ASSERT_EQ(backups().size(), 1u);
    std::string partial = read_file("keypad.mem");
    EXPECT_NE(partial, before);
    EXPECT_EQ(partial, full_write_over(before, "one.txt"));

    // A grown first key moves every content behind it: they are all rewritten, as one run
    // wherever no content starting with 0xEB or 0xED follows another.
    write_file("keypad.mem", before);
    ASSERT_EQ(run({"apply", path("grown.txt"), "--json", "--no-backup"}), 0) << err_;
    EXPECT_TRUE(has(out_, "\"verified\": true")) << out_;
    EXPECT_TRUE(has(out_, "\"write\": \"partial\"")) << out_;
    partial = read_file("keypad.mem");
    EXPECT_EQ(partial, full_write_over(before, "grown.txt"));

    // Without the read-back a partial write is never trusted: --no-verify writes all of it.
    write_file("keypad.mem", before);
    ASSERT_EQ(run({"apply", path("one.txt"), "--json", "--no-backup", "--no-verify"}), 0) << err_;
    EXPECT_TRUE(has(out_, "\"write\": \"full\"")) << out_;
    EXPECT_TRUE(has(out_, "(not verified: --no-verify)")) << out_;
}

TEST_F(ApplyFullMap, AHalfProgrammedKeypadIsWrittenWholeAndSaysSo) {
    ASSERT_EQ(run({"write", path("till.txt"), "--no-backup"}), 0) << err_;
    // A write of the grown map refused at the 0xEB of A1's entry (byte 41): the grown A0 now
    // covers A1's first byte, and A1's entry still points there.
    ASSERT_EQ(run({"write", path("grown.txt"), "--no-backup"}, "nak:41"), 3) << err_;
    std::string cut = read_file("keypad.mem");
    ASSERT_EQ(run({"apply", path("grown.txt"), "--json", "--no-backup"}), 0) << err_;
    EXPECT_TRUE(has(
        out_, "\"msg\": \"the keypad did not read back as " + path("grown.txt") + " after the "))
        << out_;
    EXPECT_TRUE(has(out_,
                    " that differed (it did not keep them all, or held its map otherwise than a "
                    "full write leaves it); a full write followed: wrote " +
                        path("grown.txt") + " to the keypad and verified it\""))
        << out_;
    EXPECT_TRUE(has(out_, "\"verified\": true")) << out_;
    EXPECT_TRUE(has(out_, "\"write\": \"full\"")) << out_;
    EXPECT_EQ(read_file("keypad.mem"), full_write_over(cut, "grown.txt"));
}

TEST_F(Apply, ACutReadOutNeverCountsAsUnchanged) {
    write_file("till.txt", kTill);
    ASSERT_EQ(run({"apply", path("till.txt"), "--no-backup"}), 0) << err_;
    std::string programmed = read_file("keypad.mem");
    // The whole read-out stream but its end marker, and a cut half-way.
    ASSERT_EQ(run({"--trace", path("link.log"), "read", "--once", path("back.txt")}), 0) << err_;
    int received = 0;
    for (size_t at = 0; (at = read_file("link.log").find("< ", at)) != std::string::npos; ++at)
        ++received;
    int stream = received - 2;  // the answers to the request and its argument
    for (int cut : {stream - 1, stream / 2}) {
        std::string fault = "cut:" + std::to_string(cut);
        EXPECT_EQ(run({"apply", path("till.txt"), "--json"}, fault), 3) << fault;
        EXPECT_TRUE(has(out_, "\"changed\": false, \"failed\": true")) << fault << ": " << out_;
        EXPECT_EQ(err_, "vrn718: reading the keypad failed: the read-out broke off after " +
                            std::to_string(cut) +
                            " bytes, before its end marker (the keypad fell silent); the keypad "
                            "was not programmed\n");
        EXPECT_EQ(read_file("keypad.mem"), programmed);
    }
}

TEST_F(Apply, ABackupThatCannotBeWrittenStopsTheRunBeforeTheMapIsSent) {
    write_file("till.txt", kTill);
    write_file("state", "a file where the state folder belongs");
    for (const char* command : {"apply", "write"}) {
        EXPECT_EQ(run({command, path("till.txt"), "--json"}), 4) << command;
        EXPECT_TRUE(has(err_, "vrn718: cannot back the keypad up: " + path("state/vrn718")))
            << err_;
        EXPECT_TRUE(has(err_, "; the keypad was not programmed (--no-backup programs it")) << err_;
        EXPECT_TRUE(has(out_, "\"changed\": false, \"failed\": true")) << out_;
        EXPECT_TRUE(has(out_, "\"backup\": null, \"bytes_sent\": 2,")) << out_;
        EXPECT_TRUE(keypad_is_new()) << command;
    }
    EXPECT_EQ(run({"apply", path("till.txt"), "--no-backup"}), 0) << err_;
}

// Skipping the backup helps only where it could not be written: after a failed read-out the
// hint would send the user to program a keypad the link cannot reach.
TEST_F(Apply, AReadOutThatFailsBeforeTheBackupGivesNoBackupHint) {
    write_file("till.txt", kTill);
    for (const char* fault : {"absent", "cut:30"}) {
        EXPECT_EQ(run({"write", path("till.txt")}, fault), 3) << fault;
        EXPECT_TRUE(has(err_, "; the keypad was not programmed\n")) << err_;
        EXPECT_FALSE(has(err_, "--no-backup")) << err_;
        EXPECT_TRUE(keypad_is_new()) << fault;
    }
}

// The keypad keeps a key's kind in two bits: a map with a kind above 3 is refused before
// anything is sent, naming the key and its line, and lint finds it too.
TEST_F(Apply, AKindTheKeypadCannotHoldIsRefused) {
    write_file("kinds.txt", std::string(kTill) + "D1 kind 3 41\nE2 kind 5 41 42\n");
    std::string refusal =
        "the keypad cannot hold the key map: Key E2 has kind 5 (0 to 3 only), on line 6";
    for (const char* command : {"write", "apply"}) {
        EXPECT_EQ(run({command, path("kinds.txt"), "--json"}), 4) << command;
        EXPECT_EQ(err_, "vrn718: " + refusal + "; nothing was sent\n") << command;
        EXPECT_TRUE(has(out_, "\"bytes_sent\": 0,")) << out_;
        EXPECT_TRUE(keypad_is_new()) << command;
    }
    EXPECT_EQ(run({"lint", path("kinds.txt")}), 4);
    EXPECT_EQ(out_, path("kinds.txt") + ": " + refusal + "\n");
    // An image file has no lines: the key alone is named.
    ASSERT_EQ(run({"convert", path("kinds.txt"), path("kinds.kmp")}), 0) << err_;
    EXPECT_EQ(run({"write", path("kinds.kmp"), "--no-backup"}), 4);
    EXPECT_EQ(err_,
              "vrn718: the keypad cannot hold the key map: Key E2 has kind 5 (0 to 3 only); "
              "nothing was sent\n");
}

TEST_F(Apply, BackupsAreListedNewestFirstAndNeverReplaced) {
    EXPECT_TRUE(backups().empty()) << "no folder yet";
    std::string folder = path("state/vrn718/backups");
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    for (const char* name : {"sim-20250301T090000Z.txt", "serio_raw0-20250301T100000Z.txt",
                             "sim-20250301T100000Z-2.txt", "notes.txt", ".sim-x.txt.ab12Cd"})
        write_file(std::string("state/vrn718/backups/") + name, "");
    std::vector<std::string> expected = {folder + "/sim-20250301T100000Z-2.txt",
                                         folder + "/serio_raw0-20250301T100000Z.txt",
                                         folder + "/sim-20250301T090000Z.txt"};
    EXPECT_EQ(backups(), expected);

    // Three within one second get their own names.
    write_file("till.txt", kTill);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(run({"write", path("till.txt"), "--no-verify"}), 0);
    std::vector<std::string> all = backups();
    ASSERT_EQ(all.size(), 6u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(has(all[i], "/" + host_name() + "-sim-2")) << all[i];
    EXPECT_NE(all[0], all[1]);
    EXPECT_NE(all[1], all[2]);
}

// In a folder the backups of a fleet share, a till's own name tells its backups apart.
TEST_F(Apply, ABackupNameTellsTheTillsOfAFleetApart) {
    write_file("till.txt", kTill);
    ASSERT_EQ(run({"write", path("till.txt"), "--no-verify", "--backup-name", "till-3.front"}), 0)
        << err_;
    std::string said = err_;
    std::vector<std::string> saved = backups();
    ASSERT_EQ(saved.size(), 1u);
    std::string name = saved[0].substr(saved[0].rfind('/') + 1);
    EXPECT_EQ(name.rfind("till-3.front-2", 0), 0u) << name;  // then the UTC time
    EXPECT_TRUE(has(said, "what it held is in " + saved[0])) << said;
    ASSERT_EQ(run({"apply", path("till.txt"), "--backup-name", "till-3.front"}), 0) << err_;
    EXPECT_EQ(backups().size(), 1u) << "nothing changed, so no backup";

    EXPECT_EQ(pipeline::backup_label("/dev/serio_raw0", ""), host_name() + "-serio_raw0");
    EXPECT_EQ(pipeline::backup_label("", ""), host_name() + "-sim");
    EXPECT_EQ(run({"show", path("till.txt"), "--backup-name", "a"}), 2);
    EXPECT_EQ(err_.substr(0, err_.find('\n')),
              "vrn718: --backup-name goes with apply, write and backups restore only");
}

TEST_F(Apply, JsonForEveryCommandThatReachesTheKeypadOrCompares) {
    write_file("till.txt", kTill);
    write_file("other.txt", kOtherTill);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string start;
    } cases[] = {
        {{"write", path("till.txt"), "--json"},
         0,
         "{\"command\": \"write\", \"changed\": true, \"failed\": false, \"msg\": \"wrote "},
        {{"verify", path("till.txt"), "--json"},
         0,
         "{\"command\": \"verify\", \"changed\": false, \"failed\": false, \"msg\": \"the keypad "
         "holds "},
        {{"verify", path("other.txt"), "--json"},
         1,
         "{\"command\": \"verify\", \"changed\": false, \"failed\": false, \"msg\": \"the keypad "
         "differs from "},
        {{"read", path("back.txt"), "--json"},
         0,
         "{\"command\": \"read\", \"changed\": false, \"failed\": false, \"msg\": \"read the "
         "keypad into "},
        {{"diff", "keypad", path("other.txt"), "--json"},
         1,
         "{\"command\": \"diff\", \"changed\": false, \"failed\": false, \"msg\": \"keypad differs "
         "from "},
        {{"diff", path("till.txt"), path("back.txt"), "--json"},
         0,
         "{\"command\": \"diff\", \"changed\": false, \"failed\": false, \"msg\": \""},
        {{"verify", path("missing.txt"), "--json"},
         4,
         "{\"command\": \"verify\", \"changed\": false, \"failed\": true, \"msg\": \""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.status) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(out_.substr(0, c.start.size()), c.start) << out_;
        EXPECT_EQ(out_.find('\n'), out_.size() - 1) << "one line: " << out_;
        for (const char* field : {"\"verified\": ", "\"backup\": ", "\"bytes_sent\": ",
                                  "\"seconds\": ", "\"write\": ", "\"differences\": ["})
            EXPECT_TRUE(has(out_, field)) << field << " in " << out_;
    }
    EXPECT_EQ(run({"verify", path("other.txt"), "--json"}), 1);
    EXPECT_TRUE(has(out_, "\"verified\": false")) << out_;
    EXPECT_TRUE(has(out_, "\"write\": null")) << "verify programs nothing: " << out_;
    EXPECT_TRUE(has(out_, "\"A0 keypad: ascii \\\"Total\\\\r\\\"\", \"A0 " + path("other.txt")))
        << "the differences go into the object, not beside it: " << out_;
    EXPECT_EQ(run({"diff", path("till.txt"), path("other.txt"), "--json"}), 1);
    EXPECT_EQ(err_, "") << "diff says nothing but its differences";
}

TEST_F(Apply, QuietKeepsOnlyTheReasonOfAFailure) {
    write_file("till.txt", kTill);
    ASSERT_EQ(run({"apply", path("till.txt"), "--quiet"}), 0);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(run({"verify", path("till.txt"), "--quiet"}), 0);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(run({"apply", path("till.txt"), "--quiet"}, "absent"), 3);
    EXPECT_EQ(err_.substr(0, 34), "vrn718: reading the keypad failed:");
}

TEST_F(Apply, ExitStatusesTellTheCausesApart) {
    write_file("till.txt", kTill);
    write_file("other.txt", kOtherTill);
    write_file("bad.txt", std::string(kOptions) + "A0 scan 1C ZZ\n");
    ASSERT_EQ(run({"write", path("till.txt"), "--no-backup"}), 0) << err_;
    struct Case {
        std::vector<std::string> args;
        const char* fault;
        int status;
    } cases[] = {
        {{"verify", path("till.txt")}, "", 0},
        {{"diff", path("till.txt"), path("other.txt")}, "", 1},
        {{"verify", path("other.txt")}, "", 1},
        {{"apply", path("till.txt"), "--check"}, "", 0},
        {{"apply"}, "", 2},
        {{"apply", path("till.txt"), "--diff", "--no-verify", "x"}, "", 2},
        {{"verify", path("till.txt")}, "absent", 3},
        {{"apply", path("other.txt"), "--no-backup"}, "nak:20", 3},
        {{"read", path("back.txt")}, "silent:2", 3},
        {{"verify", path("till.txt")}, "cut:10", 3},
        {{"apply", path("missing.txt")}, "", 4},
        {{"apply", path("bad.txt")}, "", 4},
        {{"read", path("no/such/folder/back.txt")}, "", 4},
        {{"--trace", path("no/such/folder/link.log"), "verify", path("till.txt")}, "", 4},
        {{"convert", path("till.txt"), path("no/such/folder/till.kmp")}, "", 4},
    };
    for (const Case& c : cases) {
        std::string shown = c.fault;
        for (const std::string& arg : c.args) shown += " " + arg;
        EXPECT_EQ(run(c.args, c.fault), c.status) << shown << ": " << err_;
    }
}

}  // namespace
