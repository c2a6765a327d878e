// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/backends.h"
#include "cli/options.h"
#include "core/model/keymap.h"
#include "files/image.h"
#include "link/readout.h"
#include "platform/ports/ports.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/console.h"
#include "support/keymap_state.h"
#include "support/program_test.h"
#include "support/pty_keypad.h"
#include "support/sim_keypad.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kIdle = "Press 'ALT+X' to quit | Press Enter key to edit";
const char* const kReadOk = "Load data OK!  | Press any key to continue ";
const char* const kReadError = "Load data error!  | Press any key to continue";

// Markers as themselves, every other byte as its two halves plus 2.
Bytes encode(const Bytes& image) {
    Bytes stream;
    for (uint8_t byte : image) {
        if (byte >= 0xFA) {
            stream.push_back(byte);
        } else {
            stream.push_back(static_cast<uint8_t>((byte >> 4) + 2));
            stream.push_back(static_cast<uint8_t>((byte & 0x0F) + 2));
        }
    }
    return stream;
}

// An image as the keypad sends it: option bytes 0x03 0x0F and a record for every key number,
// key number 2 with `content` as a scan-code key.
Bytes keypad_image(const Bytes& content) {
    Bytes image = {0xFC, 0x03, 0x0F};
    for (int k = 0; k < 128; ++k) {
        Bytes record = {0xFA, static_cast<uint8_t>(k), 0xFB, k == 2 ? SCAN_CODE : NO_DEFINE};
        image.insert(image.end(), record.begin(), record.end());
        if (k == 2) image.insert(image.end(), content.begin(), content.end());
    }
    image.push_back(0xFD);
    return image;
}

std::string status_line_now() {
    std::string line;
    for (const con::Cell& cell : con::screen().cells[24]) line += static_cast<char>(cell.ch);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// A keypad behind a controller that answers each byte written with 0xFA (or 0xFE to the byte
// numbered nak_at, counted from 0) and after the request 0xEC 0x80 serves `stream`, then falls
// silent. It notes what the program does with the interrupt mask and the status line.
class ScriptedReadOut : public platform::PortBackend {
  public:
    // The first `losing` read-outs tell that bytes were lost.
    explicit ScriptedReadOut(Bytes stream, int nak_at = -1, int losing = 0)
        : stream_(std::move(stream)), nak_at_(nak_at), losing_(losing) {
        platform::set_port_backend(this);
    }
    ~ScriptedReadOut() override { platform::set_port_backend(nullptr); }

    uint8_t in(uint16_t port) override {
        switch (port) {
            case platform::kPortStatus:
                return pending_.empty() ? 0x00 : 0x01;
            case platform::kPortIrqMask:
                return irq_mask;
            case platform::kPortData: {
                if (pending_.empty()) return 0;
                uint8_t byte = pending_.front();
                pending_.erase(pending_.begin());
                restarted_ = restarted_ || byte == KBD_RESTART;
                if (streaming_) {
                    if (!(irq_mask & 0x02)) ++stream_bytes_unmasked;
                    status_texts.push_back(status_line_now());
                }
                return byte;
            }
            default:
                return 0;
        }
    }

    void out(uint16_t port, uint8_t value) override {
        if (port == platform::kPortIrqMask) irq_mask = value;
        if (port != platform::kPortData) return;
        bool nak = static_cast<int>(sent.size()) == nak_at_;
        sent.push_back(value);
        pending_.push_back(nak ? 0xFE : 0xFA);
        bool request = sent.size() >= 2 && sent[sent.size() - 2] == 0xEC && sent.back() == 0x80;
        if (!nak && request) {
            if (requests++ > 0 && !later_streams.empty()) {
                stream_ = later_streams.front();
                later_streams.erase(later_streams.begin());
            }
            pending_.insert(pending_.end(), stream_.begin(), stream_.end());
            streaming_ = true;
            if (losing_ > 0) {
                --losing_;
                lost_ = true;
            }
        }
    }
    bool take_lost_bytes() override {
        bool lost = lost_;
        lost_ = false;
        return lost;
    }
    // An 0xAA read stands for a keypad that powered up, as the serio back end tells it.
    bool take_restart() override { return std::exchange(restarted_, false); }

    // The streams of the second read-out on, one each; the last one stays.
    std::vector<Bytes> later_streams;
    int requests = 0;
    Bytes sent;
    uint8_t irq_mask = 0xB8;
    int stream_bytes_unmasked = 0;
    std::vector<std::string> status_texts;  // the status line as each stream byte is read

  private:
    Bytes stream_;
    int nak_at_;
    int losing_;
    bool lost_ = false;
    bool restarted_ = false;
    Bytes pending_;
    bool streaming_ = false;
};

class ReadOut : public ProgramTest {
  protected:
    // Answers the question and the closing message.
    void read_out() { press({"Alt+R", "y"}); }
    void expect_waiting_with(const char* text) {
        std::string expected = text;
        then(
            [expected] { EXPECT_EQ(text_at(1, 25, static_cast<int>(expected.size())), expected); });
        press({"x"});
        then([] { EXPECT_EQ(status_line(), kIdle); });
    }
};

// What load_pos_data leaves in its buffer, up to and including the first end marker.
Bytes received_image(const uint8_t* buff) {
    const uint8_t* end = std::find(buff, buff + READOUT_BUFF_SIZE, 0xFD);
    return {buff, end == buff + READOUT_BUFF_SIZE ? end : end + 1};
}

TEST_F(ReadOut, TheStreamIsJoinedIntoTheImageWithIrq1Masked) {
    struct Case {
        const char* name;
        Bytes stream;
        Bytes image;
        READOUT_END end;
        long received;  // the keypad's bytes, the request's answers included
    } cases[] = {
        {"halves plus 2",
         {0xFC, 0x02, 0x05, 0x02, 0x0F, 0xFD},
         {0xFC, 0x03, 0x0D, 0xFD},
         READOUT_OK,
         8},
        {"nothing after the end marker", {0xFD}, {0xFD}, READOUT_OK, 3},
        // A keypad may leave out the configuration record and keys, and send keys in any order.
        {"keys in any order, some missing, no configuration",
         encode({0xFA, 0x07, 0xFB, 0x02, 0x1C, 0x32, 0xFA, 0x03, 0xFB, 0x00, 0xFD}),
         {0xFA, 0x07, 0xFB, 0x02, 0x1C, 0x32, 0xFA, 0x03, 0xFB, 0x00, 0xFD},
         READOUT_OK,
         2 + 17},
        {"silent after a byte", {0xFC, 0x02, 0x05}, {0xFC, 0x03, 0xFD}, READOUT_SILENT, 5},
        {"silent after a first half", {0xFC, 0x02}, {0xFC, 0xFD}, READOUT_SILENT, 4},
        {"silent at once", {}, {0xFD}, READOUT_SILENT, 2},
    };
    for (const Case& c : cases) {
        ScriptedReadOut keypad(c.stream);
        LINK_PORT port = link_port(keypad);
        uint8_t buff[READOUT_BUFF_SIZE];
        READOUT_RESULT result = load_pos_data(port, buff, NO_READOUT_PROGRESS);
        EXPECT_EQ(result.end, c.end) << c.name;
        if (c.end == READOUT_SILENT) {
            EXPECT_EQ(result.received, c.received) << c.name;
        }
        EXPECT_EQ(port.received, c.received) << c.name;
        EXPECT_EQ(port.sent, 2) << c.name;
        EXPECT_EQ(received_image(buff), c.image) << c.name;
        EXPECT_EQ(keypad.sent, (Bytes{0xEC, 0x80})) << c.name;
        EXPECT_EQ(keypad.stream_bytes_unmasked, 0) << c.name;
        EXPECT_EQ(keypad.irq_mask, 0xB8) << c.name;
    }
}

// The progress is told the offset of every byte past the key records, the end marker's too, with
// its context, and draws nothing on the screen itself.
TEST_F(ReadOut, TheProgressGetsTheOffsetOfEachByteBeyondTheKeyRecords) {
    ScriptedReadOut keypad(encode(keypad_image({0x1C, 0x1D, 0x1E})));
    LINK_PORT port = link_port(keypad);
    std::vector<int> progress_offsets;
    uint8_t buff[READOUT_BUFF_SIZE];
    READOUT_PROGRESS progress = {[](void* offsets, int offset) {
                                     static_cast<std::vector<int>*>(offsets)->push_back(offset);
                                 },
                                 &progress_offsets};
    EXPECT_EQ(load_pos_data(port, buff, progress).end, READOUT_OK);
    EXPECT_EQ(progress_offsets, (std::vector<int>{516, 517, 518}));
    ASSERT_FALSE(keypad.status_texts.empty());
    for (const std::string& text : keypad.status_texts) EXPECT_EQ(text, "") << text;
}

TEST_F(ReadOut, AnUnacknowledgedRequestReceivesNothing) {
    for (int nak_at : {0, 1}) {
        ScriptedReadOut keypad(encode(keypad_image({0x1C})), nak_at);
        LINK_PORT port = link_port(keypad);
        uint8_t buff[READOUT_BUFF_SIZE];
        READOUT_RESULT result = load_pos_data(port, buff, NO_READOUT_PROGRESS);
        EXPECT_EQ(result.end, READOUT_REFUSED);
        EXPECT_EQ(result.answer, 0xFE);
        EXPECT_EQ(result.received, nak_at + 1);  // the answers up to the refusal
        EXPECT_EQ(buff[0], 0xFD);
        EXPECT_EQ(keypad.sent, nak_at == 0 ? Bytes{0xEC} : (Bytes{0xEC, 0x80}));
        EXPECT_EQ(keypad.irq_mask, 0xB8);
    }
    // No keypad at all: the first request byte runs into the answer wait.
    platform::UnconnectedPorts nothing;
    LINK_PORT port = link_port(nothing);
    uint8_t buff[READOUT_BUFF_SIZE];
    READOUT_RESULT result = load_pos_data(port, buff, NO_READOUT_PROGRESS);
    EXPECT_EQ(result.end, READOUT_SILENT);
    EXPECT_EQ(result.received, 0);
    EXPECT_EQ(buff[0], 0xFD);
    EXPECT_EQ(nothing.in(platform::kPortIrqMask)&0x02, 0);
}

// An image record by record: the configuration, a key record, ... One whose form is broken,
// anywhere, is no key map: the read-out fails, naming the transfer byte where it went wrong,
// and nothing of it is kept.
TEST_F(ReadOut, ADamagedStreamFailsAtTheByteThatBrokeIt) {
    Bytes long_content = {0xFA, 0x05, 0xFB, 0x02};
    long_content.insert(long_content.end(), 256, 0x1C);
    long_content.push_back(0xFD);
    // Nine thousand image bytes in records of 255 content bytes, and no end marker.
    Bytes endless = {0xFC, 0x03, 0x0F};
    for (uint8_t k = 0; endless.size() < 9000; ++k) {
        endless.insert(endless.end(), {0xFA, k, 0xFB, 0x02});
        endless.insert(endless.end(), 255, 0x1C);
    }
    Bytes good = encode(keypad_image({0x1C, 0x32}));
    auto with = [&good](size_t at, Bytes inserted) {
        Bytes stream = good;
        stream.insert(stream.begin() + static_cast<long>(at), inserted.begin(), inserted.end());
        return stream;
    };
    struct Case {
        const char* name;
        Bytes stream;
        long at;
        const char* reason;
    } cases[] = {
        // What a line or a keypad can put into the stream.
        {"a garbage byte", with(40, {0x00}), 41, "0x00 is not a transfer byte"},
        {"a key pressed mid-stream", with(40, {0x1C, 0xF0, 0x1C}), 41,
         "0x1C is not a transfer byte"},
        {"0xFE in place of a half", {0x03, 0xFE, 0xFD}, 2, "0xFE is not a transfer byte"},
        {"a half-byte too many", with(4, {0x05}), 7, "0xFA between the two halves of a byte"},
        {"a marker between the halves",
         {0x03, 0xFB, 0xFD},
         2,
         "0xFB between the two halves of a byte"},
        {"halves that give a marker",
         {0x11, 0x0C, 0xFD},
         2,
         "halves 0x11 0x0C give 0xFA, a marker"},
        // Records that are not whole, or not as a keypad sends them.
        {"a key number above 127", encode({0xFA, 0x80, 0xFB, 0x00, 0xFD}), 3,
         "key number 128, above 127"},
        {"a key number twice", encode({0xFA, 0x05, 0xFB, 0x00, 0xFA, 0x05, 0xFB, 0x00, 0xFD}), 9,
         "key number 5 a second time"},
        {"two configuration records", encode({0xFC, 0x03, 0x0F, 0xFC, 0x03, 0x0F, 0xFD}), 6,
         "a second configuration record"},
        {"an option byte missing", encode({0xFC, 0x03, 0xFA, 0x05, 0xFB, 0x00, 0xFD}), 4,
         "0xFA where an option byte belongs"},
        {"a key record without its data", encode({0xFA, 0x05, 0xFA, 0x06, 0xFB, 0x00, 0xFD}), 4,
         "0xFA where key number 5's 0xFB belongs"},
        {"data without a key record", encode({0xFB, 0x02, 0x1C, 0xFD}), 1,
         "0xFB without a key record before it"},
        {"a key number missing", encode({0xFA, 0xFB, 0x00, 0xFD}), 2,
         "0xFB where the key number belongs"},
        {"the end where a kind belongs", encode({0xFA, 0x05, 0xFB, 0xFD}), 5,
         "0xFD where key number 5's kind belongs"},
        {"a kind the keypad cannot hold", encode({0xFA, 0x05, 0xFB, 0x07, 0xFD}), 6,
         "kind 7 for key number 5"},
        {"a byte between records", encode({0xFC, 0x03, 0x0F, 0x1C, 0xFD}), 7,
         "0x1C outside any record"},
        {"a content of 256 bytes", encode(long_content), 6 + 2 * 256,
         "key number 5's content runs past 255 bytes"},
        {"no end marker", encode(endless),
         static_cast<long>(encode(Bytes(endless.begin(), endless.begin() + 9000)).size()),
         "no end marker within 9000 image bytes"},
    };
    for (const Case& c : cases) {
        ScriptedReadOut keypad(c.stream);
        LINK_PORT port = link_port(keypad);
        uint8_t buff[READOUT_BUFF_SIZE];
        buff[0] = 0xFC;
        READOUT_RESULT result = load_pos_data(port, buff, NO_READOUT_PROGRESS);
        EXPECT_EQ(result.end, READOUT_DAMAGED) << c.name;
        EXPECT_EQ(result.fault.at, c.at) << c.name;
        EXPECT_STREQ(result.fault.reason, c.reason) << c.name;
        EXPECT_EQ(buff[0], 0xFD) << c.name << ": nothing of a damaged stream is kept";
        EXPECT_EQ(keypad.irq_mask, 0xB8) << c.name;
    }
}

TEST_F(ReadOut, TheCounterAndTheProgressFollowTheBytesAbove515) {
    Bytes content(85, 0x1C);
    content[0] = 0xE0;
    content[1] = 0x7C;  // Print Screen as the keypad holds it
    ScriptedReadOut keypad(encode(keypad_image(content)));
    read_out();
    expect_waiting_with(kReadOk);
    then([] { EXPECT_EQ(memory_counter(), 3457 - 85); });
    press({"Alt+X"});
    run_program();

    std::vector<std::string> progress;
    for (const std::string& text : keypad.status_texts)
        if (text.rfind("Read key code : ", 0) == 0 && (progress.empty() || progress.back() != text))
            progress.push_back(text);
    ASSERT_EQ(progress.size(), 84u);  // the one for the end marker is overwritten at once
    EXPECT_EQ(progress.front(), "Read key code : 1...");
    EXPECT_EQ(progress.back(), "Read key code : 84...");
    EXPECT_EQ(keypad.status_texts.front(), "Load data from keyboard...");
    EXPECT_EQ(content_memory_left(gKeymapSet), 3457 - 85);
    Bytes stored = content;
    stored[1] = PRTSC_CODE;
    EXPECT_EQ(content_of(0, 0), stored);
    EXPECT_EQ(gKey[0][0].attr, SCAN_CODE);
    EXPECT_EQ(tones(), (std::vector<platform::Tone>{{2400, 500}}));
}

// No progress while nothing lies above the fixed part; the counter then shows what the map the
// image left counts: B0's three bytes are gone with the rest.
TEST_F(ReadOut, AnImageWithoutContentShowsNoProgressAndTheCountOfTheMapItLeaves) {
    set_key(0, 1, ASCII_CODE, {'a', 'b', 'c'});
    ScriptedReadOut keypad(encode(keypad_image({})));
    then([] { EXPECT_EQ(memory_counter(), 3454); });
    read_out();
    expect_waiting_with(kReadOk);
    then([] { EXPECT_EQ(memory_counter(), 3457); });
    press({"Alt+X"});
    run_program();
    for (const std::string& text : keypad.status_texts)
        EXPECT_EQ(text.rfind("Read key code", 0), std::string::npos) << text;
    EXPECT_EQ(gKey[0][0].attr, SCAN_CODE);
}

TEST_F(ReadOut, SilenceMidStreamAppliesWhatCameAndSaysError) {
    Bytes image = keypad_image({});
    image[3 + 4 * 2 + 3] = ASCII_CODE;  // key number 2
    Bytes first_100(image.begin(), image.begin() + 100);
    set_key(0, 0, SCAN_CODE, {0x1C});
    set_key(4, 10, SCAN_CODE, {0x1D});  // key number 86, beyond the 100 bytes
    sysctrl = 0x05;
    KeymapState expected = KeymapState::now();
    expected.set(0, 0, ASCII_CODE, {});
    expected.sysctrl = 0x03;
    for (int k = 0; k < 24; ++k) {  // the records of key numbers 0 to 23 are complete
        int cell = position_key(k);
        if (k != 2) expected.set(cell / 256, cell % 256, NO_DEFINE, {});
    }
    ScriptedReadOut keypad(encode(first_100));
    read_out();
    expect_waiting_with(kReadError);
    quit(true);
    run_program();
    expect_keymap(expected, "after 100 bytes");
    EXPECT_EQ(keypad.irq_mask, 0xB8);
    EXPECT_EQ(tones(), (std::vector<platform::Tone>{{2400, 500}}));
}

// A read-out that lost bytes is made once more: the rest of its stream goes first, so the new
// request is answered and not taken for stream bytes. Losing them again fails.
TEST_F(ReadOut, AReadOutThatLostBytesIsMadeOnceMore) {
    Bytes stream = encode(keypad_image({0x1C, 0x32}));
    Bytes damaged = stream;
    damaged.insert(damaged.begin() + 20, 0x00);  // what the lost bytes did to this one
    struct Case {
        const char* name;
        Bytes stream;
        int losing;
        READOUT_END status;
        size_t requests;
    } cases[] = {
        {"lost once", stream, 1, READOUT_OK, 2},
        {"lost once, in a stream that came damaged", damaged, 1, READOUT_DAMAGED, 2},
        {"lost twice", stream, 2, READOUT_BYTES_LOST, 2},
    };
    for (const Case& c : cases) {
        ScriptedReadOut keypad(c.stream, -1, c.losing);
        LINK_PORT port = link_port(keypad);
        uint8_t buff[READOUT_BUFF_SIZE];
        EXPECT_EQ(load_pos_data(port, buff, NO_READOUT_PROGRESS).end, c.status) << c.name;
        EXPECT_EQ(keypad.sent.size(), 2 * c.requests) << c.name;
        if (c.status == READOUT_OK)
            EXPECT_EQ(received_image(buff), keypad_image({0x1C, 0x32})) << c.name;
        else
            EXPECT_EQ(buff[0], 0xFD) << c.name;
        EXPECT_EQ(keypad.irq_mask, 0xB8) << c.name;
    }
}

// Alt+R after a damaged read-out: the error text, and the key map as it was.
TEST_F(ReadOut, ADamagedReadOutLeavesTheKeyMapAsItWas) {
    set_key(0, 0, SCAN_CODE, {0x1C});
    set_key(4, 10, ASCII_CODE, {'a'});
    sysctrl = 0x05;
    KeymapState before = KeymapState::now();
    Bytes stream = encode(keypad_image({0x1D}));
    stream.insert(stream.begin() + 300, {0x1C, 0xF0, 0x1C});  // a key pressed on the keypad
    ScriptedReadOut keypad(stream);
    read_out();
    expect_waiting_with(kReadError);
    press({"Alt+X"});
    run_program();
    expect_keymap(before, "after a damaged read-out");
}

TEST_F(ReadOut, ANakToTheRequestChangesNothing) {
    set_key(0, 0, SCAN_CODE, {0x1C});
    sysctrl = 0x05;
    KeymapState before = KeymapState::now();
    ScriptedReadOut keypad(encode(keypad_image({})), 0);
    read_out();
    expect_waiting_with(kReadError);
    press({"Alt+X"});
    run_program();
    EXPECT_EQ(keypad.sent, Bytes{0xEC});
    expect_keymap(before, "after a NAK");
}

TEST_F(ReadOut, TheQuestionTakesOnlyYesOrNo) {
    set_key(0, 0, SCAN_CODE, {0x1C});
    ScriptedReadOut keypad(encode(keypad_image({})));
    press({"Alt+R"});
    then([] { EXPECT_EQ(status_line(), "Read data from keyboard? Y/N"); });
    press({"q", "Up", "N"});
    then([] { EXPECT_EQ(status_line(), kIdle); });
    press({"Alt+X"});
    run_program();
    EXPECT_TRUE(keypad.sent.empty());
    EXPECT_EQ(content_of(0, 0), Bytes{0x1C});
}

// Through the simulated keypad: what Alt+W writes, Alt+R reads back.
class ReadOutOfTheSimulatedKeypad : public ReadOut {
  protected:
    static void set_every_kind() {
        sysctrl = 0x05;
        mcrctrl = 0x0D;
        set_key(0, 0, SPECIAL_CODE, {CAPS_LOCK_CODE});
        set_key(1, 0, SPECIAL_CODE, {MULTI_SHIFT_MAX});
        // Print Screen, a break, separator, delay, Pause, and a keypad * that stays 0x7C.
        set_key(2, 3, SCAN_CODE, {0xE0, 0x88, 0xE1, 0x1C, 0xE2, 0xE3, 0xE0, 0x68, 0x7C});
        set_key(4, 10, ASCII_CODE, {'H', 'i', 13, LAYER_SEP, DELAY_CODE, 0x7F});
        set_key(5, 9, ASCII_CODE, Bytes(255, 'x'));
        set_key(3, 3, SCAN_CODE, {0x1C});
    }
    static constexpr int kTotal = 1 + 1 + 9 + 6 + 255 + 1;

    void program_keypad() {
        press({"Alt+W", "y"});
        then([] { EXPECT_EQ(status_line(), "Program OK!  | Press any key to continue"); });
        press({"x", "Alt+X"});
        run_program();
    }
    // The program starts over with a key map that differs everywhere the read-out must reach.
    void start_over() {
        reset_keymap();
        for (int row = 0; row <= MAX_ROW; ++row)
            for (int col = 0; col <= MAX_COL; ++col) set_key(row, col, ASCII_CODE, {'?'});
        con::reset();
        tones().clear();
    }
};

TEST_F(ReadOutOfTheSimulatedKeypad, EveryKindContentAndOptionComesBack) {
    SimKeypad keypad;
    set_every_kind();
    KeymapState written = KeymapState::now();
    program_keypad();

    start_over();
    read_out();
    expect_waiting_with(kReadOk);
    then([] { EXPECT_EQ(memory_counter(), 3457 - kTotal); });
    press({"Alt+X"});
    run_program();
    expect_keymap(written, "read back");
    EXPECT_EQ(content_memory_left(gKeymapSet), 3457 - kTotal);
}

TEST_F(ReadOutOfTheSimulatedKeypad, FaultsEndInTheErrorTextWithTheMaskUndone) {
    struct Case {
        const char* name;
        sim::Fault fault;
    } cases[] = {
        {"absent", {sim::Fault::kAbsent, 0}}, {"nak:1", {sim::Fault::kNak, 1}},
        {"nak:2", {sim::Fault::kNak, 2}},     {"silent:2", {sim::Fault::kSilent, 2}},
        {"cut:40", {sim::Fault::kCut, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        SimKeypad keypad(c.fault, programmed_memory(0x05, 0x0D, {{2, SCAN_CODE, {0x1C}}}));
        read_out();
        expect_waiting_with(kReadError);
        then([] {
            EXPECT_EQ(memory_counter(), content_memory_left(gKeymapSet))
                << "the counter is the count of the map the read-out left";
        });
        // 40 transfer bytes end inside key number 5's record: the keys before it are read.
        bool cut = c.fault.kind == sim::Fault::kCut;
        quit(cut);
        run_program();
        EXPECT_EQ(platform::port_backend().in(platform::kPortIrqMask)&0x02, 0);
        EXPECT_EQ(sysctrl, cut ? 0x05 : 0x03);
        EXPECT_EQ(content_of(0, 0), cut ? Bytes{0x1C} : Bytes{'?'});
        EXPECT_EQ(content_of(2, 0), cut ? Bytes{} : Bytes{'?'});
        EXPECT_EQ(content_of(4, 0), Bytes{'?'});
    }
}

// A keypad on the far side of a pty, reached through the serio back end, in real time.
TEST_F(ReadOutOfTheSimulatedKeypad, AKeypadBehindSerioIsReadTheSameWay) {
    PtyKeypad keypad(programmed_memory(0x05, 0x0D,
                                       {{2, SCAN_CODE, {0xE0, 0x7C, 0x1C}},
                                        {11, SPECIAL_CODE, {NUM_LOCK_CODE}},
                                        {86, ASCII_CODE, Bytes(200, 'a')}}));
    cli::Options options;
    options.device = keypad.device();
    ASSERT_EQ(app::open_backends(options), "");
    platform::set_clock(nullptr);
    start_over();
    read_out();
    expect_waiting_with(kReadOk);
    then([] { EXPECT_EQ(memory_counter(), 3457 - 204); });
    press({"Alt+X"});
    run_program();
    app::close_backends();
    EXPECT_EQ(sysctrl, 0x05);
    EXPECT_EQ(mcrctrl, 0x0D);
    EXPECT_EQ(content_of(0, 0), (Bytes{0xE0, PRTSC_CODE, 0x1C}));
    EXPECT_EQ(gKey[1][1].attr, SPECIAL_CODE);
    EXPECT_EQ(content_of(1, 1), Bytes{NUM_LOCK_CODE});
    EXPECT_EQ(content_of(4, 10), Bytes(200, 'a'));
    EXPECT_EQ(content_of(0, 1), Bytes{});
}

// What a clean image of key number 2 holding 1C 32 looks like on the line, and where things
// stand in it: the configuration record takes 5 transfer bytes, a key record without content 6.
const Bytes kClean = encode(keypad_image({0x1C, 0x32}));
constexpr long kKey3Record = 5 + 6 * 2 + 4 + 6 + 1;  // the transfer byte of key number 3's 0xFA
constexpr long kKey2Content = 5 + 6 * 2 + 6;         // where key number 2's content begins

Bytes with(Bytes stream, long at, const Bytes& bytes) {
    stream.insert(stream.begin() + at, bytes.begin(), bytes.end());
    return stream;
}

// An end marker is the end only where the stream stops: a stray 0xFD (a line error, a key code
// that is 0xFD) is caught by what follows it, and so is anything after the real end.
TEST_F(ReadOut, AReadOutEndsOnlyWhereTheStreamEnds) {
    struct Case {
        const char* name;
        Bytes stream;
        READOUT_END status;
        const char* said;
    } cases[] = {
        {"a clean stream", kClean, READOUT_OK, ""},
        {"a stray 0xFD at a record boundary", with(kClean, kKey3Record - 1, {0xFD}),
         READOUT_DAMAGED,
         "the read-out is damaged: 751 bytes came after the end marker at byte 28"},
        {"a stray 0xFD inside a content", with(kClean, kKey2Content + 2, {0xFD}), READOUT_DAMAGED,
         "the read-out is damaged: 753 bytes came after the end marker at byte 26"},
        {"bytes after the end marker", with(kClean, static_cast<long>(kClean.size()), {0x03, 0x0E}),
         READOUT_DAMAGED, "the read-out is damaged: 2 bytes came after the end marker at byte 778"},
        {"a restart in the stream", with(kClean, 40, {KBD_RESTART}), READOUT_RESTARTED, ""},
    };
    for (const Case& c : cases) {
        ScriptedReadOut keypad(c.stream);
        LINK_PORT port = link_port(keypad);
        uint8_t buff[READOUT_BUFF_SIZE];
        READOUT_RESULT result = load_pos_data(port, buff, NO_READOUT_PROGRESS);
        EXPECT_EQ(result.end, c.status) << c.name;
        EXPECT_EQ(describe_readout_fault(result), c.said) << c.name;
        if (c.status == READOUT_OK)
            EXPECT_EQ(received_image(buff), keypad_image({0x1C, 0x32})) << c.name;
        else
            EXPECT_EQ(buff[0], 0xFD) << c.name << ": nothing of it is kept";
        EXPECT_EQ(keypad.irq_mask, 0xB8) << c.name;
    }
}

// Key codes that are valid halves (0x05 twice: F1 held with break codes off) change a content
// byte and pass every check: only another read-out that agrees byte for byte tells.
TEST_F(ReadOut, AReadOutCountsOnceAnotherAgreesWithItByteForByte) {
    const Bytes garbled = with(kClean, kKey2Content + 2, {0x05, 0x05});
    const Bytes other = with(kClean, kKey2Content + 4, {0x05, 0x05});
    struct Case {
        const char* name;
        Bytes first;
        std::vector<Bytes> later;
        READOUT_END status;
        int requests;
        const char* differs_in;  // for READOUT_DISAGREE
    } cases[] = {
        {"two that agree", kClean, {kClean}, READOUT_OK, 2, ""},
        {"a garbled first, two clean", garbled, {kClean, kClean}, READOUT_OK, 3, ""},
        {"a garbled second", kClean, {garbled, kClean}, READOUT_OK, 3, ""},
        {"three that differ", garbled, {other, kClean}, READOUT_DISAGREE, 3, "key A0"},
    };
    for (const Case& c : cases) {
        ScriptedReadOut keypad(c.first);
        LINK_PORT port = link_port(keypad);
        keypad.later_streams = c.later;
        uint8_t first[READOUT_BUFF_SIZE], buff[READOUT_BUFF_SIZE];
        ASSERT_EQ(load_pos_data(port, first, NO_READOUT_PROGRESS).end, READOUT_OK) << c.name;
        READOUT_RESULT result = confirm_pos_data(port, first, buff);
        EXPECT_EQ(result.end, c.status) << c.name;
        EXPECT_EQ(keypad.requests, c.requests) << c.name;
        if (c.status == READOUT_OK) {
            EXPECT_EQ(received_image(buff), keypad_image({0x1C, 0x32})) << c.name;
            continue;
        }
        EXPECT_EQ(buff[0], 0xFD) << c.name;
        EXPECT_EQ(describe_readout_fault(result),
                  std::string("three read-outs differ from one another, first in ") + c.differs_in +
                      ": bytes change on the line, and no read-out can be trusted")
            << c.name;
    }
}

}  // namespace
