// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/model/keymap.h"
#include "files/image.h"
#include "files/load.h"
#include "files/name_completion.h"
#include "files/name_prompt.h"
#include "platform/terminal/console.h"
#include "screen/colours.h"
#include "support/case_names.h"
#include "support/keymap_state.h"
#include "support/program_test.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kIdle = "Press 'ALT+X' to quit | Press Enter key to edit";
const char* const kSaved = "Write to file OK!  | Press any key to continue!";
// A failed save or load: its outcome, why in parentheses, and the key it waits for.
std::string failed(const std::string& outcome, const std::string& why) {
    // For example, `failed(kWriteError, "File too large")` gives "Write to file error! (File too
    // large) | Press any key to continue". One space stands before the bar here, while `kSaved`
    // and `kLoaded` have two.
    return outcome + " (" + why + ") | Press any key to continue";
}
const std::string kWriteError = "Write to file error!";
// Saving reports this text and loading reports the next one, which differs only in its three
// exclamation marks, so the two cannot be exchanged.
const std::string kCannotCreate = "Cannot open the file";
const std::string kCannotOpen = "Cannot open the file!!!";
const char* const kLoadError = "Load data error!!!  | Press any key to continue";
// The space at the end matters: `expect_waiting_with` compares as many screen cells as the text
// has characters, so the cell after "continue" is checked as well.
const char* const kLoaded = "Load data OK!  | Press any key to continue ";

class FileCommands : public ProgramTest {
  protected:
    // The directory is made after the base class is set up and removed before the base class is
    // torn down, so it exists only while the base fixture does.
    void SetUp() override {
        ProgramTest::SetUp();
        dir_ = std::make_unique<WorkingTempDir>();
    }
    void TearDown() override {
        dir_.reset();
        ProgramTest::TearDown();
    }

    // Types a name at the prompt, one key per character.
    void type(const std::string& name) {
        for (char c : name) {
            char key[2] = {c, 0};
            keys_.add_keys({key});
        }
    }
    // Alt+S offers the name of the file last saved (expect_saved) and takes the new name in its
    // place.
    void save_as(const std::string& name) {
        press({"Alt+S"});
        for (size_t i = 0; i < offered_.size(); ++i) press({"Backspace"});
        type(name);
        press({"Enter"});
        saving_ = name;
    }
    void load(const std::string& name) {
        press({"Alt+L"});
        type(name);
        press({"Enter"});
    }
    // The status line as it stands while the command waits for a key, then that key.
    void expect_waiting_with(const std::string& text) {
        then([text] { EXPECT_EQ(text_at(1, 25, static_cast<int>(text.size())), text); });
        press({"x"});
    }
    // "Write to file OK!", then where the file went, after the next key.
    void expect_saved() {
        expect_waiting_with(kSaved);
        expect_waiting_with("Written to " + std::filesystem::current_path().string() + "/" +
                            saving_ + " | Press any key to continue");
        offered_ = saving_;
    }
    // Starts the program over on the key map as it stands.
    void restart() {
        con::reset();
        tones().clear();
        map_file_name[0] = 0;
        offered_.clear();
    }

    std::string saving_;
    std::string offered_;

    static Bytes image_of_keymap() {
        Bytes buff(DISK_BUFF_SIZE);
        int length = sort_disk_buff(buff.data(), DISK_BUFF_SIZE, gKeymapSet);
        buff.resize(static_cast<size_t>(length));
        return buff;
    }

    std::unique_ptr<WorkingTempDir> dir_;
};

TEST_F(FileCommands, ASavedKeyMapLoadsBackWithItsCounter) {
    sysctrl = 0x07;
    mcrctrl = 0x0A;
    set_key(0, 0, SCAN_CODE, {0x1C, 0xE0, 0x88, 0xE1, 0x1C});
    set_key(2, 4, ASCII_CODE, {'H', 'i', 13, LAYER_SEP, DELAY_CODE});
    set_key(4, 10, SPECIAL_CODE, {NUM_LOCK_CODE});
    set_key(5, 9, ASCII_CODE, Bytes(255, 'w'));
    press({"Alt+S"});
    type("keys");
    saving_ = "keys";
    then([] {
        EXPECT_EQ(text_at(1, 25, 40), "Save to file  |  Input file name: keys  ");
        EXPECT_EQ(attr_at(1, 25), WHITE_ON_GREEN);
        EXPECT_EQ(con::cursor_screen_x(), 39);
    });
    press({"Enter"});
    expect_saved();
    then([] { EXPECT_EQ(status_line(), kIdle); });
    press({"Alt+X"});
    run_program();
    KeymapState saved = KeymapState::now();
    Bytes file = read_file("keys");
    EXPECT_EQ(file.size(), 516u + 5 + 5 + 1 + 255);
    EXPECT_EQ(file, image_of_keymap());

    reset_keymap();
    set_key(1, 1, SCAN_CODE, {0x32});  // not in the file: cleared by its record
    restart();
    press({"Alt+L"});
    type("keys");
    then([] { EXPECT_EQ(text_at(1, 25, 41), "Load from file  |  Input file name: keys "); });
    press({"Enter"});
    expect_waiting_with(kLoaded);
    then([] {
        EXPECT_EQ(memory_counter(), 3457 - 266);
        EXPECT_EQ(status_line(), kIdle);
    });
    press({"Alt+X"});
    run_program();
    expect_keymap(saved, "loaded");
    EXPECT_EQ(content_memory_left(gKeymapSet), 3457 - 266);
}

TEST_F(FileCommands, AnEmptyKeyMapSavesAs516BytesAndLoadsToTheFullCount) {
    save_as("empty");
    expect_saved();
    press({"Alt+X"});
    run_program();
    EXPECT_EQ(read_file("empty").size(), 516u);

    set_key(0, 0, ASCII_CODE, {'a'});
    restart();
    load("empty");
    expect_waiting_with(kLoaded);
    then([] { EXPECT_EQ(memory_counter(), 3457); });
    press({"Alt+X"});
    run_program();
    EXPECT_EQ(gKey[0][0].attr, NO_DEFINE);
}

TEST_F(FileCommands, SavingReplacesAnOldFileWithoutAQuestionAndKeepsItsMode) {
    write_file("keys", Bytes(2000, 'o'));
    chmod("keys", 0640);
    symlink("keys", "link");
    save_as("link");
    expect_saved();
    save_as("new");
    expect_saved();
    press({"Alt+X"});
    run_program();
    EXPECT_EQ(read_file("keys"), image_of_keymap());
    EXPECT_TRUE(std::filesystem::is_symlink("link"));
    struct stat st;
    ASSERT_EQ(stat("keys", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat("new", &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    EXPECT_EQ(dir_->names(), (std::vector<std::string>{"keys", "link", "new"}));
}

// An empty name, a missing folder and a folder in place of a file each give the system's own
// reason in the message. After each the program is back at its idle line, ready for the next
// command.
TEST_F(FileCommands, AFileThatCannotBeCreatedIsReportedAndNothingIsWritten) {
    std::filesystem::create_directory("sub");
    const std::pair<const char*, const char*> cases[] = {
        {"", "No such file or directory"},
        {"nofolder/k", "No such file or directory"},
        {"sub", "Is a directory"}};
    for (const auto& [name, why] : cases) {
        save_as(name);
        expect_waiting_with(failed(kCannotCreate, why));
        then([] { EXPECT_EQ(status_line(), kIdle); });
    }
    // Esc at the prompt gives up the save without a message to confirm, and no file "k" may
    // appear.
    press({"Alt+S", "k", "Esc"});
    then([] { EXPECT_EQ(status_line(), kIdle); });
    press({"Alt+X"});
    run_program();
    EXPECT_EQ(dir_->names(), std::vector<std::string>{"sub"});
    EXPECT_TRUE(std::filesystem::is_empty("sub"));
}

// A device is no file to save into: refused before a byte is written.
TEST_F(FileCommands, ADeviceIsRefusedAndStaysADevice) {
    save_as("/dev/full");
    expect_waiting_with(failed(kCannotCreate, "not a regular file"));
    then([] { EXPECT_EQ(status_line(), kIdle); });
    press({"Alt+X"});
    run_program();
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// A file size limit makes every write past it fail as a full disk would (EFBIG, with SIGXFSZ
// ignored).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default the signal ends the process; ignored, it lets the write return an error that
        // the program can report.
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_;
    sighandler_t old_handler_;
};

TEST_F(FileCommands, ADiskWithoutRoomKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const Bytes old(3000, 'o');
    write_file("keys", old);
    save_as("keys");
    expect_waiting_with(failed(kWriteError, "File too large"));
    save_as("new");
    expect_waiting_with(failed(kWriteError, "File too large"));
    press({"Alt+X"});
    {
        // The limit applies to the whole process, so it covers just the run, where the queued
        // saves really happen. Even an image without contents needs 516 bytes, so no save fits in
        // 100.
        FileSizeLimit limit(100);
        run_program();
    }
    // All 3000 old bytes must survive, so a save may not empty the old file before the new content
    // is known to be written.
    EXPECT_EQ(read_file("keys"), old);
    EXPECT_EQ(dir_->names(), std::vector<std::string>{"keys"});
}

TEST_F(FileCommands, AKeyMapTooLargeForTheBufferIsRefusedBeforeTheName) {
    // The spare cell's content is written once for each of its 62 key numbers: 62 times 255 is
    // 15810 bytes, far beyond the 3457 the keypad holds. No name is typed after Alt+S, because the
    // refusal comes before the prompt.
    set_key(SPARE_ROW, SPARE_COL, ASCII_CODE, Bytes(255, 'x'));
    press({"Alt+S"});
    expect_waiting_with("Error,Key map too large for a file | Press any key to continue");
    then([] { EXPECT_EQ(status_line(), kIdle); });
    press({"Alt+X"});
    run_program();
    EXPECT_TRUE(dir_->names().empty());
}

TEST_F(FileCommands, GetNameRules) {
    struct Case {
        std::vector<const char*> keys;
        const char* name;
        char ended_by;
    } cases[] = {
        {{"a", "B", "Enter"}, "aB", 0x0D},
        {{"Enter"}, "", 0x0D},
        {{"x", "Esc"}, "x", 0x1B},
        // Past the DOS limit of 10 characters: a name keeps every character typed.
        {{"s", "h", "o", "p", "t", "i", "l", "l", ".", "t", "x", "t", "Enter"},
         "shoptill.txt",
         0x0D},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "a", "Backspace", "c", "Enter"},
         "1234567890c",
         0x0D},
        {{"Backspace", "a", "Backspace", "Backspace", "b", "Enter"}, "b", 0x0D},
        {{"Ctrl+Backspace", "0x81", "0xFF", "Tab", "Ctrl+A", "Enter"}, "\x7F", 0x0D},
        // An extended key is 0 and its scan code; Up's scan code 72 is the letter H.
        {{"a", "Up", "/", ".", "Enter"}, "aH/.", 0x0D},
    };
    // Each case feeds `get_name` directly, without the program around it. The cases show that
    // Backspace on an empty name does nothing, that Tab, Ctrl+A, 0x81 and 0xFF are dropped while
    // 0x7F is kept, and that Esc still leaves the typed text in the buffer, so a caller has to
    // look at the returned key.
    for (const Case& c : cases) {
        std::string context = std::to_string(c.keys.size()) + " keys for \"" + c.name + "\"";
        con::reset();
        con::set_window(1, 25, 80, 25);
        con::goto_xy(5, 1);
        for (const char* key : c.keys) press({key});
        char name[NAME_BUFF_SIZE];
        // Filled with a visible character so that the terminating 0 has to come from `get_name`,
        // even for an empty name.
        memset(name, '#', sizeof name);
        EXPECT_EQ(get_name(name), c.ended_by) << context;
        EXPECT_STREQ(name, c.name) << context;
        std::string echoed = c.name;
        // The two blanks expected behind the name show that Backspace erased the characters on the
        // screen as well as in the buffer.
        EXPECT_EQ(text_at(5, 25, static_cast<int>(echoed.size()) + 2), echoed + "  ") << context;
        EXPECT_EQ(con::where_x(), 5 + static_cast<int>(echoed.size())) << context;
    }
}

// A name longer than the line scrolls: its end and the cursor stay in view, Backspace brings its
// beginning back; a name stops only at the length of a path.
TEST_F(FileCommands, ALongNameScrollsOnTheLine) {
    con::reset();
    con::set_window(1, 25, 80, 25);
    con::goto_xy(35, 1);  // behind "Save to file  |  Input file name: "
    std::string typed;
    for (int i = 0; i < 60; ++i) typed += static_cast<char>('a' + i % 26);
    type(typed);
    then([typed] {
        // Columns 35 to 80 are 46 cells, and the cursor takes the last, leaving 45 for the name.
        // Of 60 characters the first 15 are scrolled out, hence `substr(15)`.
        EXPECT_EQ(text_at(35, 25, 45), typed.substr(15)) << "the last 45 characters";
        EXPECT_EQ(con::cursor_screen_x(), 80);
    });
    for (int i = 0; i < 20; ++i) press({"Backspace"});
    then([typed] {
        // 60 less 20 leaves 40 characters, which fit again from the first one on. They end in
        // column 74, the cursor follows in 75, and the 6 cells up to the edge must be blank.
        EXPECT_EQ(text_at(35, 25, 46), typed.substr(0, 40) + std::string(6, ' '));
        EXPECT_EQ(con::cursor_screen_x(), 75);
    });
    press({"Enter"});
    char name[NAME_BUFF_SIZE];
    // The two checks queued above run inside this call, as it reads past them.
    EXPECT_EQ(get_name(name), 0x0D);
    EXPECT_EQ(std::string(name), typed.substr(0, 40));

    con::reset();
    con::set_window(1, 25, 80, 25);
    con::goto_xy(35, 1);
    // Two characters more than a name may have: they are dropped and Enter still ends the name,
    // with no overflow of the buffer.
    type(std::string(NAME_MAX_CHARS + 2, 'p'));
    press({"Enter"});
    EXPECT_EQ(get_name(name), 0x0D);
    EXPECT_EQ(strlen(name), static_cast<size_t>(NAME_MAX_CHARS));
    EXPECT_GE(NAME_MAX_CHARS, 4095) << "as long as a path may be";
}

// Names that the DOS limit cut to 10 characters went to another file, in another form, or over
// another file: each is saved under its own name now.
TEST_F(FileCommands, NamesLongerThanTenCharactersKeepTheirFiles) {
    set_key(0, 0, SCAN_CODE, {0x1C});
    ASSERT_EQ(mkdir("shop", 0755), 0);
    for (const char* name :
         {"shoptill.txt", "till_front.txt", "till_front2.txt", "shop/front.key"}) {
        save_as(name);
        expect_saved();
    }
    press({"Alt+X"});
    run_program();
    EXPECT_EQ(dir_->names(), (std::vector<std::string>{"shop", "shoptill.txt", "till_front.txt",
                                                       "till_front2.txt"}));
    for (const char* name : {"shoptill.txt", "till_front.txt", "till_front2.txt"}) {
        Bytes text = read_file(name);
        EXPECT_NE(std::string(text.begin(), text.end()).find("\nA0 scan 1C  # (A)\n"),
                  std::string::npos)
            << name << " holds the text form";
    }
    EXPECT_EQ(read_file("shop/front.key"), image_of_keymap());
}

TEST_F(FileCommands, GetDiskBuffResults) {
    write_file("good", {0xFC, 0x01, 0x02, 0xFD, 0x99});
    write_file("bad", {0xFD});
    struct Case {
        std::vector<const char*> keys;
        int result;
        const char* status;
    } cases[] = {
        {{"g", "o", "o", "d", "Enter"}, DISK_READ_OK, "Open file OK"},
        {{"g", "Esc"}, DISK_NAME_ESCAPED, "Load from file  |  Input file name: g"},
        {{"g", "Enter"}, DISK_CANNOT_OPEN, "Cannot open file"},
        {{"b", "a", "d", "Enter"}, DISK_NOT_AN_IMAGE, "Open file OK"},
    };
    for (const Case& c : cases) {
        con::reset();
        create_screen_windows();
        for (const char* key : c.keys) press({key});
        Bytes buff(DISK_BUFF_SIZE, 0xEE);
        char name[NAME_BUFF_SIZE] = "";
        int open_errno = 0;
        EXPECT_EQ(get_disk_buff(name, buff.data(), nullptr, &open_errno), c.result) << c.status;
        EXPECT_EQ(status_line(), c.status);
        if (c.result == DISK_CANNOT_OPEN) {
            EXPECT_EQ(open_errno, ENOENT) << "no file g";
        }
        if (c.result == DISK_READ_OK) {
            EXPECT_STREQ(name, "good");
            EXPECT_EQ(Bytes(buff.begin(), buff.begin() + 5), (Bytes{0xFC, 0x01, 0x02, 0xFD, 0xEE}));
        }
    }
}

TEST_F(FileCommands, RefusedFilesLeaveTheKeyMapAndTheCounterAlone) {
    Bytes no_end(DISK_BUFF_SIZE, 0x00);
    no_end[0] = 0xFC;
    Bytes end_too_late = no_end;
    end_too_late.push_back(0xFD);
    write_file("noend", no_end);
    write_file("late", end_too_late);
    write_file("short", {0xFC, 0x03, 0x0F, 0xFA, 0x02});
    set_key(0, 0, ASCII_CODE, {'k', 'e', 'e', 'p'});
    sysctrl = 0x05;
    KeymapState before = KeymapState::now();

    for (const char* name : {"noend", "late", "short"}) {
        load(name);
        expect_waiting_with(kLoadError);
        then([] { EXPECT_EQ(status_line(), kIdle); });
    }
    // Only a regular file is opened: a FIFO without a writer must not hold the program.
    std::filesystem::create_directory("folder");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    const std::pair<const char*, const char*> cases[] = {{"missing", "No such file or directory"},
                                                         {"", "No such file or directory"},
                                                         {"folder", "Is a directory"},
                                                         {"fifo", "not a regular file"},
                                                         {"/dev/null", "not a regular file"}};
    for (const auto& [name, why] : cases) {
        load(name);
        expect_waiting_with(failed(kCannotOpen, why));
    }
    press({"Alt+L", "e", "Esc"});
    then([] { EXPECT_EQ(status_line(), kIdle); });
    then([] { EXPECT_EQ(memory_counter(), 3457 - 4); });
    press({"Alt+X"});
    run_program();
    expect_keymap(before, "after refused files");
    EXPECT_EQ(content_memory_left(gKeymapSet), 3457 - 4);
}

TEST_F(FileCommands, TheTextFormSavesAndLoads) {
    sysctrl = 0x06;
    mcrctrl = 0x0B;
    set_key(0, 0, SCAN_CODE, {0x1C, 0xE0, 0x75});
    set_key(2, 4, ASCII_CODE, {'H', 'i', 13, DELAY_CODE});
    set_key(4, 10, SPECIAL_CODE, {NUM_LOCK_CODE});
    KeymapState saved = KeymapState::now();
    save_as("map.txt");
    expect_saved();
    press({"Alt+X"});
    run_program();
    Bytes file = read_file("map.txt");
    std::string text(file.begin(), file.end());
    EXPECT_NE(text.find("\nA0 scan 1C E0 75"), std::string::npos) << text;
    EXPECT_NE(text.find("\nE2 ascii \"Hi\\r\\d\"\n"), std::string::npos) << text;

    // Keys the text does not name are left without content.
    reset_keymap();
    set_key(1, 1, SCAN_CODE, {0x32});
    restart();
    load("map.txt");
    expect_waiting_with(kLoaded);
    then([] {
        EXPECT_EQ(memory_counter(), 3457 - 8);
        EXPECT_EQ(attr_at(20, 5), BLINKING_BLUE_ON_LIGHT_GREY);  // A0 has content now
    });
    press({"Alt+X"});
    run_program();
    expect_keymap(saved, "loaded from text");
}

// The screen's map carries the captions of a text form from Alt+L to Alt+S: an edit of a key's
// content keeps its caption, a key left without content loses it, and a load replaces them all.
TEST_F(FileCommands, CaptionsGoFromALoadedTextFormToASavedOne) {
    std::string text =
        "A0 ascii \"PLU 1001\\r\" caption \"Coffee\"\n"
        "B0 ascii \"Tea\" caption \"Tea\\lLarge\"\n"
        "C0 scan 1C caption \"Old\"\n"
        "E0 ascii \"x\"\n";
    write_file("shop.txt", Bytes(text.begin(), text.end()));
    set_key(0, 4, ASCII_CODE, {'y'});
    snprintf(gKey[0][4].caption, CAPTION_SIZE, "Stale");
    load("shop.txt");
    expect_waiting_with(kLoaded);
    offered_ = "shop.txt";               // Alt+S offers the file loaded
    press({"Alt+A", "2", "Alt+A"});      // A0: its content edited
    press({"Right", "Del"});             // B0: cleared
    press({"Right", "Alt+A", "Alt+A"});  // C0: a new kind, and nothing typed
    save_as("out.txt");
    expect_saved();
    quit(false);
    run_program();
    Bytes file = read_file("out.txt");
    std::string saved(file.begin(), file.end());
    EXPECT_NE(saved.find("\nA0 ascii \"PLU 1001\\r2\" caption \"Coffee\"\n"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("\nE0 ascii \"x\"\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\nB0 "), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\nC0 "), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Stale"), std::string::npos) << saved;
}

TEST_F(FileCommands, ATextWithAMistakeNamesItsPlaceAndChangesNothing) {
    auto write_text = [](const char* name, const std::string& text) {
        write_file(name, Bytes(text.begin(), text.end()));
    };
    const std::string options =
        "options beep=yes send-break-code=yes beep-nop-key=no sysctrl-other=0 mcrctrl=15\n";
    write_text("bad.txt", options + "A0 scan 1C ZZ\n");
    write_text("short.txt", "A0 ascii \"open\n");
    write_text("empty", "");
    write_text("binary", "\x01\x02\xFD");
    set_key(0, 0, ASCII_CODE, {'k', 'e', 'e', 'p'});
    KeymapState before = KeymapState::now();
    struct Case {
        const char* name;
        std::vector<std::string> shown;  // each waits for a key
    } cases[] = {
        // The place after the error, what was expected there, as lint says it, after the next key.
        {"bad.txt",
         {"Load data error!!! line 2, column 12 | Press any key to continue",
          "Expected a byte as two hexadecimal digits | Press any key to continue"}},
        {"short.txt",
         {"Load data error!!! line 1, column 15 | Press any key to continue",
          "Expected the closing quote | Press any key to continue"}},
        // Neither an image nor text: no key map at all.
        {"empty", {kLoadError}},
        {"binary", {kLoadError}},
    };
    for (const Case& c : cases) {
        load(c.name);
        for (const std::string& text : c.shown) {
            then([c, text] { EXPECT_EQ(status_line(), text) << c.name; });
            press({"x"});
        }
        then([] { EXPECT_EQ(status_line(), kIdle); });
    }
    press({"Alt+X"});
    run_program();
    expect_keymap(before, "after texts with mistakes");
    EXPECT_EQ(content_memory_left(gKeymapSet), 3457 - 4);
}

// The counter shows what the map the image leaves holds, however short the image: a bare one
// names no key and leaves the empty map as it was.
TEST_F(FileCommands, TheLoadCountsTheMapTheImageLeaves) {
    Bytes largest(DISK_BUFF_SIZE, 0x00);  // end marker at the last offset a file may have it
    largest[0] = 0xFC;
    largest.back() = 0xFD;
    struct Case {
        const char* name;
        Bytes file;
        int counter;
        const char* text;
    } cases[] = {
        {"bare", {0xFC, 0xFD}, 3457, kLoaded},
        {"one", {0xFC, 0x05, 0xFA, 0x02, 0xFB, 0x02, 0x1C, 0xFD, 0xFC, 0x09}, 3457 - 1, kLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.name, c.file);
        load(c.name);
        expect_waiting_with(c.text);
        then([counter = c.counter] { EXPECT_EQ(memory_counter(), counter); });
    }
    press({"Alt+X"});
    run_program();
    EXPECT_EQ(sysctrl, 0x05);  // from "one"; nothing behind its end marker was read
    EXPECT_EQ(content_of(0, 0), Bytes{0x1C});
}

TEST_F(FileCommands, ContentsOverTheKeypadMemoryLoadButSayError) {
    // Exactly full and one byte over. The second key gets 47 or 48 bytes on top of the 3410, and
    // the counter ends at 0 or -1.
    for (int total : {3457, 3458}) {
        SCOPED_TRACE(total);
        reset_keymap();
        init_kb_map_table();
        // 62 spare key numbers of 55 bytes make 3410.
        set_key(SPARE_ROW, SPARE_COL, SCAN_CODE, Bytes(55, 0x1C));
        set_key(0, 1, SCAN_CODE, Bytes(static_cast<size_t>(total - 3410), 0x1D));
        std::string name = std::to_string(total);
        write_file(name, image_of_keymap());
        // Taken before the wipe, from the same map as the file, to compare with after the load.
        KeymapState big = KeymapState::now();
        reset_keymap();
        restart();

        load(name);
        if (total > 3457) {
            // Told while the old map is still drawn: B0 without content.
            then([] {
                EXPECT_EQ(attr_at(23, 5), LIGHT_CYAN_ON_BLUE);
                EXPECT_EQ(status_line(), kLoadError);
            });
            press({"x"});
            // Why, though the map was loaded: what is over.
            then([] {
                EXPECT_EQ(
                    status_line(),
                    "Loaded, but 1 byte over the keypad's memory | Press any key to continue");
            });
            press({"x"});
        } else {
            expect_waiting_with(kLoaded);
        }
        // B0 changes colour only once the messages are dismissed, which shows that the map was
        // redrawn with the loaded contents, even when they are too large for the keypad.
        then([] { EXPECT_EQ(attr_at(23, 5), WHITE_ON_BLUE); });
        then([total] { EXPECT_EQ(memory_counter(), 3457 - total); });
        press({"Alt+X"});
        run_program();
        expect_keymap(big, "loaded");
    }
}

}  // namespace

namespace {

struct TabCase {
    std::vector<const char*> keys;  // at the load prompt, before Enter or Esc
    const char* name;               // what stands behind the prompt then
    const char* choices;            // the status line after the last key, or nullptr
    bool beeps;
};

void PrintTo(const TabCase& c, std::ostream* os) {
    *os << key_names(c.keys);
}

// In a folder holding till-front.txt, till-back.txt, tally, .hidden, shop/ (with a.txt) and a
// name with an Esc in it.
const TabCase kTabCases[] = {
    {{"t", "i", "l", "l", "-", "f", "Tab"}, "till-front.txt", nullptr, false},
    {{"s", "Tab"}, "shop/", nullptr, false},
    {{"s", "Tab", "Tab"}, "shop/a.txt", nullptr, false},
    {{"t", "i", "Tab"}, "till-", nullptr, false},
    {{"t", "i", "Tab", "Tab"}, "till-", "till-back.txt  till-front.txt", false},
    // The next key puts the prompt back and acts as ever.
    {{"t", "i", "Tab", "Tab", "b", "Tab"}, "till-back.txt", nullptr, false},
    {{"t", "Tab", "Tab"}, "t", "tally  till-back.txt  till-front.txt", false},
    {{".", "Tab"}, ".hidden", nullptr, false},
    {{"x", "Tab"}, "x", nullptr, true},
    {{"t", "i", "l", "l", "-", "f", "r", "o", "n", "t", ".", "t", "x", "t", "Tab"},
     "till-front.txt",
     nullptr,
     true},
    // A name the keyboard cannot type is shown with '?' for its control byte, never typed.
    {{"e", "Tab"}, "e", "e?[2J", false},
};

class TabCompletion : public FileCommands, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabCompletion, CompletesAsAShellDoes) {
    const TabCase& c = GetParam();
    for (const char* name : {"till-front.txt", "till-back.txt", "tally", ".hidden", "e\x1b[2J"})
        write_file(name, {});
    ASSERT_EQ(mkdir("shop", 0755), 0);
    write_file("shop/a.txt", {});
    press({"Alt+L"});
    for (const char* key : c.keys) press({key});
    then([&c] {
        if (c.choices)
            EXPECT_EQ(status_line(), c.choices);
        else
            EXPECT_EQ(status_line(), std::string("Load from file  |  Input file name: ") + c.name);
    });
    press({"Esc"});
    then([] { EXPECT_EQ(status_line(), kIdle); });
    press({"Alt+X"});
    run_program();
    EXPECT_EQ(tones().size(), c.beeps ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Each, TabCompletion, ::testing::ValuesIn(kTabCases));

// While a prompt is open, the help box's lower border names the folder a relative name is taken
// from; the border is plain again after it.
TEST_F(FileCommands, ThePromptsShowTheirFolder) {
    const std::string border = text_at(8, 24, 65);
    std::string folder = std::filesystem::current_path().string();
    for (const char* command : {"Alt+S", "Alt+L"}) {
        press({command});
        then([folder] {
            EXPECT_EQ(text_at(8, 24, 13 + static_cast<int>(folder.size())),
                      "\xC8\xCD Folder: " + folder + " \xCD");
            EXPECT_EQ(attr_at(10, 24), WHITE_ON_BLUE);
        });
        press({"Esc"});
        then([] {
            EXPECT_EQ(text_at(8, 24, 3), "\xC8\xCD\xCD");
            EXPECT_EQ(text_at(72, 24, 1), "\xBC");
        });
    }
    press({"Alt+X"});
    run_program();
}

// Alt+S offers the file last loaded or saved; a load that failed changes nothing of it.
TEST_F(FileCommands, SaveOffersTheFileOfTheKeyMap) {
    set_key(0, 0, ASCII_CODE, {'a'});
    save_as("first.txt");
    expect_saved();
    press({"Alt+S"});
    then([] { EXPECT_EQ(status_line(), "Save to file  |  Input file name: first.txt"); });
    press({"Esc", "Alt+L"});
    type("first.txt");
    press({"Enter"});
    expect_waiting_with(kLoaded);
    press({"Alt+L", "n", "o", "Enter"});
    expect_waiting_with(failed(kCannotOpen, "No such file or directory"));
    press({"Alt+S"});
    then([] { EXPECT_EQ(status_line(), "Save to file  |  Input file name: first.txt"); });
    press({"Enter"});
    saving_ = "first.txt";
    expect_saved();
    press({"Alt+X"});
    run_program();
}

TEST_F(FileCommands, APathTooLongForOneLineComesOnTheLinesAfter) {
    std::string name(70, 'n');
    save_as(name);
    expect_waiting_with(kSaved);
    std::string said = "Written to " + std::filesystem::current_path().string() + "/" + name;
    const std::string press_any_key = " | Press any key to continue";
    const size_t room = 79 - press_any_key.size();
    for (; said.size() > room; said = said.substr(room))
        expect_waiting_with(said.substr(0, room) + press_any_key);
    expect_waiting_with(said + press_any_key);
    then([] { EXPECT_EQ(status_line(), kIdle); });
    press({"Alt+X"});
    run_program();
}

// The program started on a map file opens on it, as Alt+L leaves it, and without waiting for a
// key; Alt+S then offers its name. A file that does not load is told as Alt+L tells it, and a name
// the prompt could not have taken is not offered, nor any part of it.
TEST_F(FileCommands, AStartMapIsLoadedAndOffered) {
    const Bytes till = {'A', '0', ' ', 'a', 's', 'c', 'i', 'i', ' ', '"', 'h', 'i', '"', '\n'};
    write_file("till.txt", till);
    write_file("caf\xC3\xA9.txt", till);
    write_file("bad.kmp", {0xFE, 0x00});
    const struct {
        const char* start_map;
        bool loads;
        const char* offered;
    } cases[] = {
        {"till.txt", true, " till.txt"}, {"bad.kmp", false, ""}, {"caf\xC3\xA9.txt", true, ""}};
    for (const auto& c : cases) {
        restart();
        reset_keymap();
        if (!c.loads) expect_waiting_with(kLoadError);
        then([&c] {
            EXPECT_EQ(content_of(0, 0), c.loads ? (Bytes{'h', 'i'}) : Bytes{}) << c.start_map;
            EXPECT_EQ(memory_counter(), c.loads ? 3457 - 2 : 3457) << c.start_map;
            EXPECT_EQ(status_line(), kIdle) << c.start_map;
        });
        press({"Alt+S"});
        then([&c] {
            EXPECT_EQ(status_line(), std::string("Save to file  |  Input file name:") + c.offered);
        });
        press({"Esc", "Alt+X"});
        run_program(c.start_map);
    }
}

}  // namespace

namespace {

// What the screen shows of a name or a path: '?' for a byte it must not send to the terminal, the
// end of one too long with "..." before it.
TEST(PrintableTail, EscapesControlBytesAndKeepsTheEnd) {
    const struct {
        const char* text;
        int size;
        const char* shown;
    } cases[] = {
        {"till.txt", 20, "till.txt"},
        {"a\x1b[2Jb\x7f\xc3\xa9", 20, "a?[2Jb???"},
        {"/home/shop/tills/front.txt", 12, "...ront.txt"},
        {"/home/shop/tills/front.txt", 27, "/home/shop/tills/front.txt"},
    };
    for (const auto& c : cases) {
        char shown[64];
        printable_tail(c.text, shown, c.size);
        EXPECT_STREQ(shown, c.shown) << c.text;
        EXPECT_LT(strlen(shown), static_cast<size_t>(c.size)) << c.text;
    }
}

}  // namespace
