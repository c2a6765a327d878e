// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files/image.h"
#include "files/keymap_text.h"
#include "files/snapshot.h"
#include "support/command_test.h"

namespace {

using Commands = CommandTest;

// The contents take 5, 7, 1, 1 and 1 bytes: \r and \d count as one byte each, so B2 is five
// letters and two more. The size check of the read-out image below relies on these lengths.
const std::string kShop = std::string(kOptions) +
                          "A0 scan E0 75 1C E0 88\n"
                          "B2 ascii \"Total\\r\\d\"\n"
                          "C0 special Num\n"
                          "D1 special M4\n"
                          "K5 ascii \"k\"\n";

// Follows one map through the backup, the memory of the simulated keypad, the verification and a
// comparison with another map.
TEST_F(Commands, WriteProgramsTheKeypadAndVerifiesIt) {
    write_file("shop.txt", kShop);
    ASSERT_EQ(run({"write", path("shop.txt")}), 0) << err_;
    std::vector<std::string> saved = backups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].rfind(path("state/vrn718/backups/" + host_name() + "-sim-"), 0), 0u)
        << "named by the host and the keypad: " << saved[0];
    // The first write meets a new keypad, so its backup must be the text form of an empty map.
    EXPECT_EQ(read_file("state/vrn718/backups/" + saved[0].substr(saved[0].rfind('/') + 1)),
              format_keymap_text(empty_snapshot()))
        << "the backup holds what a new keypad holds";
    // The keypad already holds this map, yet write sends it again and makes a second backup; apply
    // would have left both alone.
    ASSERT_EQ(run({"write", path("shop.txt")}), 0) << err_;
    EXPECT_EQ(out_, "");
    std::string said = err_;
    saved = backups();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(said, "vrn718: wrote " + path("shop.txt") +
                        " to the keypad and verified it; what it held is in " + saved[0] + "\n");

    // Looks at the raw memory rather than at a read-out, so that a mistake made alike in writing
    // and in reading cannot hide.
    sim::Memory memory;
    std::string error;
    ASSERT_TRUE(sim::load_memory_file(path("keypad.mem"), &memory, &error)) << error;
    EXPECT_EQ(memory[0], 0xAA);
    // A0's five bytes lie at 512 to 516. The map gives the last two as E0 88, and the memory holds
    // E0 7C at 515 and 516; a read-out must turn that back into E0 88.
    EXPECT_EQ(memory[512], 0xE0);  // A0 is key number 2, the first content
    EXPECT_EQ(memory[515], 0xE0);
    EXPECT_EQ(memory[516], 0x7C);  // Print Screen as the keypad holds it

    EXPECT_EQ(run({"verify", path("shop.txt")}), 0) << err_;
    EXPECT_EQ(out_, "");

    // Another map differs from what the keypad holds, key by key.
    write_file("other.txt", std::string(kOptions) + "A0 scan E0 75 1C E0 88\nB2 ascii \"Sum\"\n");
    // A0 is the same in both maps and gets no line. The other keys come row by row, hence C0, D1,
    // B2, K5, and a difference gives status 1, not a failure's status.
    EXPECT_EQ(run({"verify", path("other.txt")}), 1);
    std::string other = path("other.txt");
    // The keypad's line first, as apply --diff gives them.
    EXPECT_EQ(out_,
              "C0 keypad: special Num\n"
              "C0 " +
                  other +
                  ": no content\n"
                  "D1 keypad: special M4\n"
                  "D1 " +
                  other +
                  ": no content\n"
                  "B2 keypad: ascii \"Total\\r\\d\"\n"
                  "B2 " +
                  other +
                  ": ascii \"Sum\"\n"
                  "K5 keypad: ascii \"k\"\n"
                  "K5 " +
                  other + ": no content\n");
    EXPECT_EQ(err_, "vrn718: the keypad differs from " + other + "\n");
}

// A map is read from a regular file only: a FIFO could hang the command or feed it a map of
// someone else's, a device is no map; nothing is sent and nothing written.
TEST_F(Commands, AnInputMapThatIsNotARegularFileIsRefused) {
    // Nothing opens the other end of this FIFO, so a plain blocking open for reading would wait
    // forever: a command that skips the check hangs the test here.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    struct Case {
        std::string map, reason;
    } cases[] = {
        {path("fifo"), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {path("folder"), "Is a directory"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"write", "convert", "show"}) {
            std::vector<std::string> args = {command, c.map};
            // convert needs an output name as well; without one it would stop as a usage error
            // with status 2 and never look at the map.
            if (std::string(command) == "convert") args.push_back(path("out.txt"));
            EXPECT_EQ(run(args), 4) << command << " " << c.map;
            EXPECT_EQ(err_, "vrn718: " + c.map + ": " + c.reason + "\n") << command;
        }
    }
    EXPECT_TRUE(keypad_is_new());
    EXPECT_NE(access(path("out.txt").c_str(), F_OK), 0);
}

TEST_F(Commands, WriteWithoutVerifyOrBackupSaysSo) {
    write_file("shop.txt", kShop);
    ASSERT_EQ(run({"write", path("shop.txt"), "--no-verify", "--no-backup"}), 0) << err_;
    EXPECT_EQ(err_,
              "vrn718: wrote " + path("shop.txt") + " to the keypad (not verified: --no-verify)\n");
    EXPECT_TRUE(backups().empty());
}

// The same fault strikes at different points: with a backup the first read-out meets it before
// anything of the map is sent, without one the programming or the read-back does.
TEST_F(Commands, KeypadFaultsFailTheWriteWithStatus3AndSayWhere) {
    write_file("shop.txt", kShop);
    struct Case {
        const char* fault;
        bool backup;
        std::string message;
    } cases[] = {
        {"absent", false, "vrn718: programming failed: the keypad did not answer (3 of "},
        {"nak:5", false, "vrn718: programming failed: the keypad answered 0xFE (7 of "},
        {"stuck", false, "vrn718: programming failed: the keypad did not answer (0 of "},
        {"cut:40", false,
         "vrn718: wrote " + path("shop.txt") +
             ", but the read-back failed: reading the keypad failed"},
        // The read-out for the backup comes first; when it fails nothing of the map is sent.
        {"absent", true, "vrn718: reading the keypad failed"},
        {"cut:40", true, "vrn718: reading the keypad failed"},
    };
    for (const Case& c : cases) {
        // Each case must begin with a new keypad. The cut:40 case without a backup does program
        // it, and keypad_is_new() in the cases after it would fail on what that left.
        remove(path("keypad.mem").c_str());
        std::vector<std::string> args = {"write", path("shop.txt")};
        if (!c.backup) args.emplace_back("--no-backup");
        EXPECT_EQ(run(args, c.fault), 3) << c.fault;
        // Only the beginning is compared, since some messages go on with the total number of
        // bytes.
        EXPECT_EQ(err_.substr(0, c.message.size()), c.message) << c.fault << ": " << err_;
        if (c.backup) {
            EXPECT_NE(err_.find("the keypad was not programmed"), std::string::npos) << err_;
            EXPECT_TRUE(keypad_is_new()) << c.fault;
        }
    }
    EXPECT_TRUE(backups().empty()) << "a failed read-out was kept as a backup";
}

// The keypad takes the whole map but refuses 0xED or its 0x00: without a read-back that is a
// failure; with one, the read-back tells whether the map is there, and the refusal is said.
TEST_F(Commands, ARefusedClosingPairIsReported) {
    write_file("shop.txt", kShop);
    // A full write without faults gives the number of bytes sent. With no backup and no read-back,
    // no read-out request is counted, so the last two bytes are the closing pair.
    ASSERT_EQ(run({"write", path("shop.txt"), "--no-backup", "--no-verify", "--json"}), 0) << err_;
    size_t figure = out_.find("\"bytes_sent\": ");
    ASSERT_NE(figure, std::string::npos) << out_;
    // The figure starts 14 characters on, the length of the quoted field name with its colon and
    // space; stol stops at the comma after it.
    long total = std::stol(out_.substr(figure + 14));
    const std::string refused = "the keypad refused the end of programming (answered 0xFE)";
    struct Case {
        long refused_from_end;  // 1: the 0xED, 0: its 0x00
        bool verify;
        int status;
        std::string message;
    } cases[] = {
        {1, false, 3, "vrn718: " + refused + "\n"},
        {0, false, 3, "vrn718: " + refused + "\n"},
        {1, true, 0,
         "vrn718: wrote " + path("shop.txt") + " to the keypad and verified it, but " + refused +
             "\n"},
    };
    for (const Case& c : cases) {
        // Every case writes to a new keypad, as the measured write did, so that the byte positions
        // agree.
        remove(path("keypad.mem").c_str());
        std::vector<std::string> args = {"write", path("shop.txt"), "--no-backup"};
        if (!c.verify) args.emplace_back("--no-verify");
        // nak:N refuses the Nth byte sent: total - 1 is the 0xED and total its 0x00. The read-back
        // comes after both, so the same count holds for the case that verifies.
        std::string fault = "nak:" + std::to_string(total - c.refused_from_end);
        EXPECT_EQ(run(args, fault), c.status) << fault;
        EXPECT_EQ(err_, c.message) << fault;
    }
}

TEST_F(Commands, AWriteWhoseReadBackDiffersIsNoSuccess) {
    // The keypad keeps one byte in the table entry of a key of kind 0; a damaged map may hold more.
    write_file("odd.txt", std::string(kOptions) + "J0 kind 0 41 42\n");
    // The link worked and every byte was taken, so this is status 1 for a difference and not 3 for
    // a keypad fault. The second byte, 42, is what the keypad did not keep.
    EXPECT_EQ(run({"write", path("odd.txt"), "--no-backup"}), 1);
    EXPECT_EQ(out_, "J0 keypad: kind 0 41\nJ0 " + path("odd.txt") + ": kind 0 41 42\n");
    EXPECT_EQ(err_, "vrn718: verify failed: the keypad holds a key map other than " +
                        path("odd.txt") + "\n");
    // apply sees the same difference after its write, so it never settles on the map: what
    // differs in memory is nothing, so it writes all of it, and that does not verify either.
    EXPECT_EQ(run({"apply", path("odd.txt")}), 1);
    // For apply only the end of the message is checked, as the text before it tells of the steps
    // that led there.
    EXPECT_NE(err_.find(": verify failed: the keypad holds a key map other than"),
              std::string::npos)
        << err_;
}

TEST_F(Commands, AMapThatDoesNotFitIsNeverSent) {
    // The contents alone come to 60 times 62, that is 3720 bytes.
    std::string spare(60, 'x');  // stored once for each of the spare cell's 62 key numbers
    write_file("big.txt", std::string(kOptions) + "spare ascii \"" + spare + "\"\n");
    for (const char* command : {"write", "apply"}) {
        // The keypad is absent on purpose: had either command tried the link, even for the backup,
        // the status would be 3. Status 4 shows that the size is checked first.
        EXPECT_EQ(run({command, path("big.txt")}, "absent"), 4) << command;
        EXPECT_EQ(err_,
                  "vrn718: the keypad cannot hold the key map: Keyboard memory left :-263; "
                  "nothing was sent\n");
        EXPECT_TRUE(keypad_is_new()) << "the keypad was programmed";
    }
}

// The ending of the name picks the form: .kmp gives the key map image, .txt the text.
TEST_F(Commands, ReadWritesWhatTheKeypadHoldsInEitherForm) {
    write_file("shop.txt", kShop);
    ASSERT_EQ(run({"write", path("shop.txt"), "--no-verify"}), 0) << err_;
    ASSERT_EQ(run({"read", path("back.kmp")}), 0) << err_;
    EXPECT_EQ(err_, "vrn718: read the keypad into " + path("back.kmp") + "\n");
    ASSERT_EQ(run({"read", path("back.txt")}), 0) << err_;
    ASSERT_EQ(run({"show", path("back.kmp")}), 0) << err_;
    // Both files come from the same keypad, so the image shown as text must equal the text file
    // character for character.
    EXPECT_EQ(out_, read_file("back.txt"));
    EXPECT_NE(out_.find("A0 scan E0 75 1C E0 88  # 0E0 UpA (A) 0E0 Prt\n"), std::string::npos)
        << out_;
    std::string image = read_file("back.kmp");
    // An image takes 516 bytes besides the contents; those of A0, B2, C0, D1 and K5 bring it to
    // 531.
    EXPECT_EQ(image.size(), 516u + 5 + 7 + 1 + 1 + 1);
    EXPECT_EQ(run({"diff", path("back.kmp"), path("shop.txt")}), 0) << out_;

    EXPECT_EQ(run({"read", path("fail.kmp")}, "cut:100"), 3);
    EXPECT_EQ(err_.substr(0, 31), "vrn718: reading the keypad fail");
    // An empty string could also mean an empty file; the next test asks for the file itself with
    // access().
    EXPECT_EQ(read_file("fail.kmp"), "") << "a failed read-out wrote a file";
}

// All these causes share status 3, so only the message tells them apart. The read-out request is
// two bytes long, and both nak:2 and silent:2 strike at its second byte: one is an answer of
// refusal, the other no answer.
TEST_F(Commands, AFailedReadOutSaysHowItFailedAndWritesNoFile) {
    struct Case {
        const char* fault;
        const char* message;
    } cases[] = {
        {"absent", "the keypad did not answer (is it plugged in?)"},
        {"nak:2", "the keypad refused the read-out request (answered 0xFE)"},
        {"silent:2", "the keypad stopped answering the read-out request"},
        {"cut:100",
         "the read-out broke off after 100 bytes, before its end marker (the keypad "
         "fell silent)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run({"read", path("fail.kmp")}, c.fault), 3);
        EXPECT_EQ(err_, std::string("vrn718: reading the keypad failed: ") + c.message +
                            "; nothing was written\n");
        EXPECT_EQ(access(path("fail.kmp").c_str(), F_OK), -1) << "a failed read-out wrote a file";
    }
}

TEST_F(Commands, LintListsEveryMistakeAndExitsFour) {
    // A map without an options line is complete: lint finds nothing to say about it.
    write_file("good.txt", "A0 ascii \"Total\\r\"\n");
    EXPECT_EQ(run({"lint", path("good.txt")}), 0) << out_;
    EXPECT_EQ(out_, "");

    write_file("bad.txt", "options mcrctrl=0xFD\nA0 scan 1C ZZ\nA0 ascii \"x\"\n");
    EXPECT_EQ(run({"lint", path("bad.txt")}), 4);
    std::string bad = path("bad.txt");
    // Columns count from 1: "options " fills 1 to 8, so mcrctrl stands at 9, and ZZ on the second
    // line at 12. The list is lint's result and so goes to standard output.
    EXPECT_EQ(out_, bad +
                        ":1:9: expected mcrctrl=N, a number from 0 to 249 (0xF9); a key map "
                        "file cannot carry more\n" +
                        bad + ":2:12: expected a byte as two hexadecimal digits\n" + bad +
                        ":3:1: expected each key only once\n");

    // A map the keypad cannot hold is a mistake too, though no line is wrong.
    write_file("big.txt", "spare ascii \"" + std::string(60, 'x') + "\"\n");
    EXPECT_EQ(run({"lint", path("big.txt")}), 4);
    EXPECT_EQ(out_, path("big.txt") +
                        ": the keypad cannot hold the key map: Keyboard memory left :-263\n");

    // Lint takes image files too. This one begins like an image but stops inside its records.
    write_file("cut.kmp", "\xFC\x03\x0F\xFA\x02");
    EXPECT_EQ(run({"lint", path("cut.kmp")}), 4);
    EXPECT_EQ(out_,
              path("cut.kmp") + ": the key map file is cut short: it ends before its end marker\n");
}

TEST_F(Commands, AFailedWriteOfANewFileClaimsNoOldFile) {
    write_file("shop.txt", kShop);
    write_file("old.kmp", "old");
    // By default this signal ends the process when a file grows past the limit. Ignored, it lets
    // the write fail with the error "File too large" that the messages below quote.
    sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    // Only the soft limit is lowered, so that it can be raised again without privileges. The image
    // of this map is 531 bytes long and cannot fit in 100.
    limit.rlim_cur = 100;  // a full disk, as the writer sees it
    setrlimit(RLIMIT_FSIZE, &limit);
    int new_status = run({"convert", path("shop.txt"), path("new.kmp")});
    // Kept now, because the second run replaces err_.
    std::string new_error = err_;
    int old_status = run({"convert", path("shop.txt"), path("old.kmp")});
    // The limit is lifted before the first EXPECT, so that what the test itself writes to a log is
    // not cut by it.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(new_status, 4);
    EXPECT_EQ(new_error,
              "vrn718: " + path("new.kmp") + ": write failed: File too large; no file was made\n");
    EXPECT_EQ(access(path("new.kmp").c_str(), F_OK), -1);
    EXPECT_EQ(old_status, 4);
    EXPECT_EQ(err_, "vrn718: " + path("old.kmp") +
                        ": write failed: File too large; the old file is kept\n");
    // The old content is still whole, so a failed write must not have emptied the file it was to
    // replace.
    EXPECT_EQ(read_file("old.kmp"), "old");
}

// The round trip compares two images and not two texts, since the text may be laid out afresh on
// the way.
TEST_F(Commands, ConvertRoundTripsByteForByte) {
    write_file("shop.txt", kShop);
    ASSERT_EQ(run({"convert", path("shop.txt"), path("shop.kmp")}), 0) << err_;
    ASSERT_EQ(run({"convert", path("shop.kmp"), path("again.txt")}), 0) << err_;
    ASSERT_EQ(run({"convert", path("again.txt"), path("again.kmp")}), 0) << err_;
    EXPECT_EQ(read_file("again.kmp"), read_file("shop.kmp"));
    // The cast matters where char is signed: 0xFC, the first byte of an image, would otherwise
    // compare as -4.
    EXPECT_EQ(static_cast<uint8_t>(read_file("shop.kmp")[0]), MARK_CONFIG);

    // A damaged file: stray bytes, a kind outside 0 to 3, a key number without a cell, missing
    // records. Its text form comes back as the file the program itself would save.
    const char damaged[] =
        "\xFC\x05\x0F\xFE\xFA\x02\xFB\x09\x41\xFA\x90\xFB\x03\x42\xFA\x0A\xFB"
        "\x03\xFD";
    // The length leaves out the zero that ends the literal, which would be one more stray byte in
    // the file.
    write_file("damaged.kmp", std::string(damaged, sizeof damaged - 1));
    ASSERT_EQ(run({"show", path("damaged.kmp")}), 0) << err_;
    EXPECT_NE(out_.find("options beep=yes send-break-code=no beep-nop-key=yes"), std::string::npos);
    // Key number 2 is A0. Its kind of 9 is kept in the text, although a keypad could not hold it;
    // only writing to the keypad refuses such a map.
    EXPECT_NE(out_.find("\nA0 kind 9 41\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("\nB0 ascii \"\"\n"), std::string::npos) << out_;
    // 42 is the content byte of the record for key number 144 (0x90) and stands nowhere else in
    // this map, so finding it would mean that the record was taken over.
    EXPECT_EQ(out_.find("42"), std::string::npos) << "a record for key number 144 reached a cell";
    ASSERT_EQ(run({"convert", path("damaged.kmp"), path("damaged.txt")}), 0) << err_;
    ASSERT_EQ(run({"convert", path("damaged.txt"), path("clean.kmp")}), 0) << err_;
    ASSERT_EQ(run({"diff", path("damaged.kmp"), path("clean.kmp")}), 0) << out_;
    // The 19 damaged bytes come back as a complete file: the fixed 516 and the one content byte of
    // A0. B0 has a record but no content and adds nothing.
    EXPECT_EQ(read_file("clean.kmp").size(), 516u + 1);
}

// show and convert keep the captions in the text form; a key map file cannot hold them, and
// convert says which it left out.
TEST_F(Commands, CaptionsStayInTheTextFormAndAKeyMapFileWarnsOfThem) {
    write_file("shop.txt", std::string(kOptions) +
                               "A0 ascii \"PLU 1001\\r\" caption \"Coffee\"\n"
                               "B2 scan 1C caption \"Tea\\lLarge\"  # (A)\n"
                               "C0 special Num\n");
    ASSERT_EQ(run({"show", path("shop.txt")}), 0) << err_;
    std::string shown = out_;
    EXPECT_NE(shown.find("\nA0 ascii \"PLU 1001\\r\" caption \"Coffee\"\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\nB2 scan 1C caption \"Tea\\lLarge\"  # (A)\n"), std::string::npos)
        << shown;
    ASSERT_EQ(run({"convert", path("shop.txt"), path("again.txt")}), 0) << err_;
    // A convert to text and a show give the same text, captions included. Nothing is lost, so the
    // run has no warning to give.
    EXPECT_EQ(read_file("again.txt"), shown);
    EXPECT_EQ(err_, "");

    // Leaving captions out is a warning and no failure: the status stays 0, and the message lists
    // the keys concerned.
    ASSERT_EQ(run({"convert", path("shop.txt"), path("shop.kmp")}), 0) << err_;
    EXPECT_EQ(err_, "vrn718: " + path("shop.kmp") +
                        ": a key map file holds no captions; those of A0, B2 were left out\n");
    ASSERT_EQ(run({"show", path("shop.kmp")}), 0) << err_;
    EXPECT_EQ(out_.find("caption"), std::string::npos) << out_;
    EXPECT_NE(out_.find("\nA0 ascii \"PLU 1001\\r\"\n"), std::string::npos) << out_;
    // A quiet run drops the warning as well, and the option may stand before the command.
    ASSERT_EQ(run({"--quiet", "convert", path("shop.txt"), path("quiet.kmp")}), 0) << err_;
    EXPECT_EQ(err_, "");
}

// legend prints the caption; what it had to cut it names on standard error, and still succeeds.
TEST_F(Commands, LegendPrintsCaptionsAndNamesEveryKeyItCut) {
    // B0 gets twenty layers, more than fit on a key; C0 gets one overlong layer followed by a
    // short one. A0 and D0 fit, so the message must not name them.
    std::string crowded = "B0 ascii \"";
    for (int i = 0; i < 20; ++i) crowded += "Layer" + std::to_string(i) + "\\l";
    write_file("shop.txt", std::string(kOptions) + "A0 ascii \"PLU 1001\\r\" caption \"Coffee\"\n" +
                               crowded +
                               "\"\nC0 ascii \"VOID\\r\\d the whole sale and every item on it "
                               "now\\lY\\r\"\nD0 ascii \"Tea\"\n");
    ASSERT_EQ(run({"legend", path("shop.txt"), path("shop.svg")}), 0) << err_;
    std::string svg = read_file("shop.svg");
    EXPECT_NE(svg.find(">Coffee</tspan>"), std::string::npos);
    EXPECT_EQ(svg.find("PLU"), std::string::npos) << "the caption stands for the content";
    // The arrow is how the legend draws \r. Cutting the first layer of C0 must not cost it the
    // second.
    EXPECT_NE(svg.find(">Y\u21B5</tspan>"), std::string::npos) << "the second layer was dropped";
    EXPECT_EQ(err_,
              "vrn718: cut to fit at 6 pt, the smallest readable size (an ellipsis marks where): "
              "B0, C0\n");
}

TEST_F(Commands, DiffNamesKeysAndOptions) {
    write_file("a.txt", std::string(kOptions) + "A0 scan 1C\n");
    // This map differs from the first in the beep option and the spare cell only; A0 and the other
    // options agree and must not be listed.
    write_file("b.txt",
               "options beep=no send-break-code=yes beep-nop-key=no sysctrl-other=0x00 "
               "mcrctrl=0x0F\nA0 scan 1C\nspare special Caps\n");
    EXPECT_EQ(run({"diff", path("a.txt"), path("b.txt")}), 1);
    // An option takes one line with both values, a key one line for each side. Options come before
    // keys.
    EXPECT_EQ(out_, "options beep: " + path("a.txt") + " yes, " + path("b.txt") + " no\n" +
                        "spare " + path("a.txt") + ": no content\n" + "spare " + path("b.txt") +
                        ": special Caps\n");
    EXPECT_EQ(run({"diff", path("a.txt"), path("a.txt")}), 0);
    EXPECT_EQ(out_, "");
    // The word keypad stands for the attached keypad and is not taken as a file name.
    EXPECT_EQ(run({"diff", "keypad", path("a.txt")}), 1) << "a new keypad holds nothing";
    EXPECT_NE(out_.find("A0 keypad: no content\n"), std::string::npos) << out_;
}

TEST_F(Commands, BadMapsAndBadUsage) {
    write_file("bad.txt", std::string(kOptions) + "A0 scan 1C ZZ\n");
    // The mistake is worded as lint words it, but write stops there and puts the program's name in
    // front.
    EXPECT_EQ(run({"write", path("bad.txt")}), 4);
    EXPECT_EQ(err_,
              "vrn718: " + path("bad.txt") + ":2:12: expected a byte as two hexadecimal digits\n");
    EXPECT_TRUE(keypad_is_new()) << "a bad map reached the keypad";

    // Each file fails at another point of the reading. long.kmp does end with the marker, but only
    // after 9501 other bytes, past the 9000 that are searched, so its length alone gets it
    // refused.
    struct BadFile {
        const char* name;
        std::string bytes;
        const char* reason;
    } bad_files[] = {
        {"cut.kmp", "\xFC\x03\x0F\xFA\x02",
         ": the key map file is cut short: it ends before its end marker"},
        {"long.kmp", "\xFC" + std::string(9500, 'a') + "\xFD",
         ": not a key map file (no end marker within its first 9000 bytes)"},
        {"empty.kmp", "", ": not a key map file (it is empty)"},
        {"photo.png", "\x89PNG\r\n",
         ": not a key map file (it begins neither with 0xFC nor with text)"},
    };
    for (const BadFile& bad : bad_files) {
        write_file(bad.name, bad.bytes);
        EXPECT_EQ(run({"show", path(bad.name)}), 4);
        EXPECT_EQ(err_, "vrn718: " + path(bad.name) + bad.reason + "\n");
    }
    EXPECT_EQ(run({"show", path("missing.kmp")}), 4);
    EXPECT_EQ(err_, "vrn718: " + path("missing.kmp") + ": No such file or directory\n");

    // The files named here do not exist. Status 2 rather than 4 shows that the command line is
    // judged before any file is opened.
    struct Case {
        std::vector<std::string> args;
        const char* first_line;
    } cases[] = {
        {{"flash", "a"}, "vrn718: unknown command 'flash'"},
        {{"write"},
         "vrn718: usage: vrn718 [OPTIONS] write MAP [--no-verify] [--no-backup] [--backup-name "
         "NAME]"},
        {{"diff", "a"}, "vrn718: usage: vrn718 [OPTIONS] diff A B"},
        {{"show", "a", "--no-verify"},
         "vrn718: --no-verify goes with apply, write and backups restore only"},
        {{"write", "a", "--check"}, "vrn718: --check goes with apply and backups restore only"},
        {{"verify", "a", "--diff"}, "vrn718: --diff goes with apply and backups restore only"},
        {{"show", "a", "--json"},
         "vrn718: --json goes with apply, write, read, verify, diff, backups, backups restore and "
         "backups prune only"},
        {{"backups", "a"}, "vrn718: usage: vrn718 [OPTIONS] backups"},
        {{"backups", "restore", "1", "2"},
         "vrn718: usage: vrn718 [OPTIONS] backups restore [N|FILE] [--check] [--diff] "
         "[--no-verify] [--no-backup] [--backup-name NAME]"},
        {{"backups", "prune"}, "vrn718: usage: vrn718 [OPTIONS] backups prune --keep N"},
        {{"backups", "--keep", "2"}, "vrn718: --keep goes with backups prune only"},
        {{"read", "-", "--json"},
         "vrn718: --json cannot go with read - (the key map and the JSON object would both be on "
         "standard output)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 2) << c.first_line;
        // Only the first line is compared, because it alone holds the reason for the refusal.
        EXPECT_EQ(err_.substr(0, err_.find('\n')), c.first_line);
    }
}

// The usage text is made from the command table: each command's line holds the synopsis its usage
// error shows, and each command option's line names the commands that take it.
TEST_F(Commands, TheUsageTextAgreesWithWhatEachCommandAccepts) {
    std::string usage = cli::commands_usage();
    for (const cli::CommandSpelling& command : cli::command_spellings()) {
        const std::string& name = command.name;
        // A name such as "backups restore" is two arguments on a real command line, so it is split
        // at its space.
        std::vector<std::string> too_many = {name.substr(0, name.find(' '))};
        if (name.find(' ') != std::string::npos)
            too_many.push_back(name.substr(name.find(' ') + 1));
        // No command takes three operands, so these always bring up the usage error, whose first
        // line holds the synopsis.
        too_many.insert(too_many.end(), {"a", "b", "c"});
        EXPECT_EQ(run(too_many), 2) << name;
        std::string synopsis = err_.substr(0, err_.find('\n'));
        // Cuts off everything before the command's name: "vrn718: usage: vrn718 [OPTIONS] diff A
        // B" becomes "diff A B".
        synopsis = synopsis.substr(synopsis.find(name));
        // The space in front keeps the synopsis from matching in the middle of a longer word.
        size_t at = usage.find(" " + synopsis);
        ASSERT_NE(at, std::string::npos) << synopsis << "\n" << usage;
        // at is the position of that space, so this is the character just after the synopsis.
        // White space there means that the match did not end inside a word.
        EXPECT_TRUE(isspace(usage[at + 1 + synopsis.size()])) << synopsis << "\n" << usage;
    }
    // Commands with their arguments right, on a map that is not there.
    std::string m = path("missing.txt");
    using Call = std::vector<std::string>;
    // The maps to be read are missing, so an accepted option leads on to a later failure. For read
    // the path is the output, which may then exist in later rows; that does no harm, as only
    // status 2 counts below.
    Call apply = {"apply", m}, write = {"write", m}, read = {"read", m}, diff = {"diff", m, m},
         show = {"show", m}, backups = {"backups"};
    struct Option {
        std::string flag;
        const char* line_start;
        // Calls that must accept the option and calls that must refuse it. An empty list, as for
        // --quiet, checks nothing on that side.
        std::vector<Call> taken_by, refused_by;
    } options[] = {
        {"--check", "  --check      apply, backups restore: ", {apply}, {write}},
        {"--no-verify",
         "  --no-verify  apply, write, backups restore: ",
         {apply, write},
         {read, diff}},
        {"--json",
         "  --json       apply, write, read, verify, diff, backups, backups restore,",
         {read, diff, backups},
         {show}},
        {"--quiet", "  --quiet      nothing", {show, backups}, {}},
    };
    for (const Option& option : options) {
        // The line break in front ties the text to the beginning of a line of the usage.
        EXPECT_NE(usage.find(std::string("\n") + option.line_start), std::string::npos)
            << option.line_start;
        // Each call is copied, since the option is added to it and the list has to stay as it was.
        for (Call call : option.refused_by) {
            call.push_back(option.flag);
            EXPECT_EQ(run(call), 2) << call[0] << " " << option.flag;
            EXPECT_EQ(err_.rfind("vrn718: " + option.flag + " goes with ", 0), 0u) << err_;
        }
        for (Call call : option.taken_by) {
            call.push_back(option.flag);
            // Any status but 2 will do: whether the command then succeeds, finds a difference or
            // misses its file has nothing to do with the option being accepted.
            EXPECT_NE(run(call), 2) << call[0] << " " << option.flag << ": " << err_;
        }
    }
}

}  // namespace
