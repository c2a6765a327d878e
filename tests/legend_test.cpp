// SPDX-License-Identifier: GPL-3.0-or-later
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/keycap_text.h"
#include "cli/legend.h"
#include "core/model/keymap.h"
#include "support/snapshot_helpers.h"

namespace {

// The parts of the SVG the tests look at, read with a real XML parser.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // the character data directly inside
    // Each element owns its children through pointers, so an element keeps its address when the
    // vector grows. The parent links and the parser's current position depend on that.
    std::vector<std::unique_ptr<Element>> children;
    // Not owned, and null just for the root made by parse_xml. The parser climbs back along it
    // when an element ends.
    Element* parent = nullptr;

    // A missing attribute reads as empty, so elements without a class can be compared directly.
    std::string attribute(const std::string& key) const {
        auto found = attributes.find(key);
        return found == attributes.end() ? "" : found->second;
    }
    // Throws when the attribute is missing or doesn't start with a number, so a broken drawing
    // can't pass as zero.
    double number(const std::string& attribute) const {
        return std::stod(attributes.at(attribute));
    }
    // Searches the whole subtree in document order, leaving out the element itself, so at(0) is
    // the first match in the file.
    std::vector<const Element*> all(const std::string& element_name) const {
        std::vector<const Element*> found;
        for (const auto& child : children) {
            if (child->name == element_name) found.push_back(child.get());
            for (const Element* e : child->all(element_name)) found.push_back(e);
        }
        return found;
    }
};

// Builds the tree under a nameless root of its own, so the document's real top element is the
// root's first child. The result owns the tree; pointers taken from it are good just as long as it
// lives.
std::unique_ptr<Element> parse_xml(const std::string& xml) {
    auto root = std::make_unique<Element>();
    Element* current = root.get();
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // The handlers get the address of this pointer rather than its value, so that they can move it
    // down into a new element and back up again.
    XML_SetUserData(parser, &current);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            Element*& at = *static_cast<Element**>(data);
            auto child = std::make_unique<Element>();
            child->name = name;
            // Expat passes names and values in turn, ended by a null pointer.
            for (int i = 0; attributes[i]; i += 2)
                child->attributes[attributes[i]] = attributes[i + 1];
            child->parent = at;
            at->children.push_back(std::move(child));
            // The unique_ptr was moved into the vector one line earlier, so the new position has
            // to be read from there.
            at = at->children.back().get();
        },
        [](void* data, const XML_Char*) {
            Element*& at = *static_cast<Element**>(data);
            at = at->parent;
        });
    // Expat may hand over one run of text in several pieces, for example around an escaped
    // character, so each piece is appended.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
        (*static_cast<Element**>(data))->text.append(s, static_cast<size_t>(length));
    });
    // The final 1 marks this as the whole document; without it an unclosed element at the end
    // wouldn't be an error.
    bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    EXPECT_TRUE(ok) << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
                    << XML_GetCurrentLineNumber(parser);
    XML_ParserFree(parser);
    return root;
}

// The content lines of one key's box.
std::vector<std::string> content_lines(const Element& key) {
    std::vector<std::string> lines;
    // The name in a key's corner isn't in a tspan and so stays out of the result. An empty tspan
    // still counts as a line, which is how an empty layer is seen.
    for (const Element* span : key.all("tspan")) lines.push_back(span->text);
    return lines;
}

// A map with one difficulty per key: markup characters in B0, prefixed scan codes in C0, and
// contents too long for a box in F0 and G0. F0 is 200 bytes of short words that can be broken
// between lines, whereas G0 is a single run of 100 letters that can't.
KeyMapSnapshot till() {
    KeyMapSnapshot s = empty_snapshot();
    set_cell(&s, "A0", ASCII_CODE, {'T', 'o', 't', 'a', 'l', 0x0D});
    set_cell(&s, "B0", ASCII_CODE, {'<', 'a', '&', 'b', '>', '"', 0x09, DELAY_CODE, LAYER_SEP});
    set_cell(&s, "C0", SCAN_CODE, {0xE0, 0x75, 0x14, 0x1C, 0xE1, 0x14, 0xE0, 0x88, 0x5A});
    set_cell(&s, "D0", SPECIAL_CODE, {NUM_LOCK_CODE});
    set_cell(&s, "E0", SPECIAL_CODE, {4});
    std::vector<uint8_t> long_text;
    for (int i = 0; i < 40; ++i)
        for (char ch : std::string("word ")) long_text.push_back(static_cast<uint8_t>(ch));
    set_cell(&s, "F0", ASCII_CODE, long_text);
    set_cell(&s, "G0", ASCII_CODE, std::vector<uint8_t>(100, 'W'));
    set_cell(&s, "K5", ASCII_CODE, {'k'});  // no key: never drawn
    set_cell(&s, "J5", ASCII_CODE, {'j'});
    return s;
}

TEST(Legend, ContentReadsAsAPersonReadsIt) {
    KeyMapSnapshot map = till();
    auto words = [&map](const char* key) {
        return cli::keycap_words(map.cells[cell_from_name(key)]);
    };
    using Words = std::vector<std::string>;
    EXPECT_EQ(words("A0"), Words{"Total\u21B5"});
    EXPECT_EQ(words("B0"), Words{"<a&b>\"\u2039TAB\u203A\u2039delay\u203A\u2039layer\u203A"});
    // E0 joins the byte after it, so E0 75 is one word, UpA. E1 marks a release: 14 alone reads
    // CTL and E1 14 reads CTL with an arrow.
    EXPECT_EQ(words("C0"), (Words{"UpA", "CTL", "A", "CTL\u2191", "Prt", "CR"}));
    EXPECT_EQ(words("D0"), (Words{"Num", "Lock"}));
    EXPECT_EQ(words("E0"), (Words{"Shift", "M4"}));
    EXPECT_EQ(words("A1"), Words{});
}

TEST(Legend, OneBoxPerKeyAtRealSizeInTheKeypadsLayout) {
    std::string svg, error;
    std::vector<std::string> cut;
    ASSERT_TRUE(
        cli::draw_legend(till(), "till <1> & \"2\".txt", cli::kDefaultPitchMm, &svg, &cut, &error))
        << error;
    auto root = parse_xml(svg);
    const Element& document = *root->children.at(0);
    ASSERT_EQ(document.name, "svg");
    // One landscape sheet that fits A4 (297 x 210) and Letter (279.4 x 215.9).
    EXPECT_EQ(document.attributes.at("width"), "279.4mm");
    EXPECT_EQ(document.attributes.at("height"), "210mm");
    EXPECT_EQ(document.attributes.at("viewBox"), "0 0 279.4 210");
    EXPECT_EQ(document.all("title").at(0)->text, "vrn718 key legend: till <1> & \"2\".txt");

    std::map<std::string, const Element*> keys;
    for (const Element* g : document.all("g"))
        if (g->attribute("class") == "key") keys[g->attributes.at("id")] = g;
    // The grid has 66 cells, and K5 is left out although the map gives it a content.
    ASSERT_EQ(keys.size(), 65u);
    EXPECT_EQ(keys.count("key-K5"), 0u);
    for (const auto& [id, key] : keys) {
        const Element& box = *key->all("rect").at(0);
        EXPECT_DOUBLE_EQ(box.number("width"), 19.05) << id;
        EXPECT_DOUBLE_EQ(box.number("height"), 19.05) << id;
        // The boxes stay 6.35 mm away from the left, right and bottom edges of the sheet. On the
        // right, no box may pass 279.4 - 6.35 = 273.05 mm.
        EXPECT_GE(box.number("x"), 6.35) << id;
        EXPECT_LE(box.number("x") + 19.05, 279.4 - 6.35) << id;
        EXPECT_LE(box.number("y") + 19.05, 210 - 6.35) << id;
        EXPECT_EQ(key->all("text").at(0)->text, id.substr(4)) << "the name in the corner";
        // Every line of a monospaced font stays inside its box.
        for (const Element* text : key->all("text")) {
            if (text->attributes.at("class") != "content") continue;
            // A glyph is taken as 0.6 of the font size wide and a line as 1.2 of it high. The box
            // leaves 17.05 mm across and 14.65 mm down, so at a size of 3 mm it holds 9 glyphs of
            // 1.8 mm in a line and 4 lines of 3.6 mm. Glyphs are counted instead of bytes because
            // a sign such as the return arrow takes three bytes in UTF-8.
            double size = text->number("font-size");
            for (const std::string& line : content_lines(*key))
                EXPECT_LE(cli::glyph_count(line) * 0.6 * size, 19.05 - 2.0) << id << ": " << line;
            EXPECT_LE(static_cast<double>(content_lines(*key).size()) * 1.2 * size,
                      19.05 - 2.0 - 2.4)
                << id;
        }
    }
    auto x_of = [&keys](const char* key) {
        return keys.at(std::string("key-") + key)->all("rect").at(0)->number("x");
    };
    auto y_of = [&keys](const char* key) {
        return keys.at(std::string("key-") + key)->all("rect").at(0)->number("y");
    };
    // Blocks of 2, 5 and 4 columns a key apart; row 0 apart from the others.
    EXPECT_NEAR(x_of("B0") - x_of("A0"), 19.05, 1e-6);
    EXPECT_NEAR(x_of("C0") - x_of("B0"), 2 * 19.05, 1e-6);
    EXPECT_NEAR(x_of("H3") - x_of("G3"), 2 * 19.05, 1e-6);
    EXPECT_NEAR(y_of("A1") - y_of("A0"), 2 * 19.05, 1e-6);
    EXPECT_NEAR(y_of("A5") - y_of("A4"), 19.05, 1e-6);

    using Lines = std::vector<std::string>;
    EXPECT_EQ(content_lines(*keys.at("key-A0")), Lines{"Total\u21B5"});
    EXPECT_EQ(content_lines(*keys.at("key-D0")), (Lines{"Num", "Lock"}));
    EXPECT_EQ(content_lines(*keys.at("key-A1")), Lines{}) << "an empty key is blank";
    EXPECT_EQ(content_lines(*keys.at("key-J5")), Lines{"j"});
    // XML-escaped, and read back as written.
    Lines b0 = content_lines(*keys.at("key-B0"));
    ASSERT_FALSE(b0.empty());
    // Just the first six characters are compared, since the rest of the content may be on later
    // lines.
    EXPECT_EQ(b0[0].substr(0, 6), "<a&b>\"");
    // Too long to fit: cut with an ellipsis at the end.
    for (const char* key : {"key-F0", "key-G0"}) {
        Lines lines = content_lines(*keys.at(key));
        ASSERT_FALSE(lines.empty()) << key;
        const std::string& last = lines.back();
        // The ellipsis is three bytes long in UTF-8, hence the last three bytes of the line.
        EXPECT_EQ(last.substr(last.size() - 3), "\u2026") << key;
    }

    // Cut marks on the grid lines, outside the boxes.
    const Element* marks = nullptr;
    for (const Element* g : document.all("g"))
        if (g->attribute("class") == "cut-marks") marks = g;
    // Must stop the test when the group is missing, because the next line follows the pointer.
    ASSERT_NE(marks, nullptr);
    EXPECT_GT(marks->all("line").size(), 60u);
}

// Lets a layered label be written as plain text: each bar becomes a LAYER_SEP byte and other
// characters keep their value.
std::vector<uint8_t> ascii(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (char ch : text) bytes.push_back(ch == '|' ? LAYER_SEP : static_cast<uint8_t>(ch));
    return bytes;
}

// The content lines and font size of every key of a legend, by key name.
struct SetContent {
    std::vector<std::string> lines;
    // Stays 0 for a key that is drawn without content.
    double size = 0;
    bool overflow = false;
};
// Draws the map, parses the sheet and collects what each key shows, for the tests below. On the
// way it compares the list of cut keys reported by draw_legend with the overflow marks in the
// drawing, so each caller checks that the two agree.
std::map<std::string, SetContent> contents_of(const KeyMapSnapshot& map, double pitch) {
    std::string svg, error;
    std::vector<std::string> cut;
    EXPECT_TRUE(cli::draw_legend(map, "t", pitch, &svg, &cut, &error)) << error;
    auto root = parse_xml(svg);
    std::map<std::string, SetContent> contents;
    for (const Element* g : root->all("g")) {
        if (g->attribute("class") != "key") continue;
        SetContent& c = contents[g->attribute("id").substr(4)];
        c.lines = content_lines(*g);
        for (const Element* text : g->all("text")) {
            std::string cls = text->attribute("class");
            // Tests for a prefix, because the class of a cut key has "overflow" in it besides
            // "content".
            if (cls.rfind("content", 0) != 0) continue;
            c.size = text->number("font-size");
            c.overflow = cls.find("overflow") != std::string::npos;
        }
        // Every key marked as cut is told, and no other.
        bool told = std::find(cut.begin(), cut.end(), g->attribute("id").substr(4)) != cut.end();
        EXPECT_EQ(told, c.overflow) << g->attribute("id");
    }
    return contents;
}

// Six points are 6 * 25.4 / 72 = 2.1167 mm, which the sheet rounds to 2.12. Lower bounds use the
// exact figure, and a comparison for equality needs the rounded one.
constexpr double kSixPoint = 6 * 25.4 / 72;
constexpr double kSixPointAsWritten = 2.12;  // in the hundredths of a millimetre of the sheet

// A layered label stands one layer a line, shrunk as far as 6 pt for that; a long layer is broken
// between words, never inside one.
TEST(Legend, LayersStandOneALineAndNoWordIsBroken) {
    using Lines = std::vector<std::string>;
    // The F0 case has to be broken: its first layer is 25 glyphs long, which at 2.12 mm needs
    // about 31.8 mm, while the box offers 17.05 mm.
    struct Case {
        const char* key;
        uint8_t kind;
        std::vector<uint8_t> content;
        Lines lines;
    } cases[] = {
        {"A0", ASCII_CODE, ascii("BAG-S|BAG-L"), {"BAG-S", "BAG-L"}},
        {"B0",
         ASCII_CODE,
         ascii("Bag small|Bag large|Bag family"),
         {"Bag small", "Bag large", "Bag family"}},
        {"C0", SCAN_CODE, {0xE0, 0x75, LAYER_SEP, 0x5A, 0x1C}, {"UpA", "CR A"}},
        {"D0", ASCII_CODE, ascii("Coffee|"), {"Coffee", ""}},  // an empty layer keeps its line
        {"E0", ASCII_CODE, ascii("Cappuccino|Espresso"), {"Cappuccino", "Espresso"}},
        // Too long for one line even at 6 pt: broken between its words.
        {"F0",
         ASCII_CODE,
         ascii("Large latte with oat milk|Tea"),
         {"Large", "latte with", "oat milk", "Tea"}},
    };
    KeyMapSnapshot map = empty_snapshot();
    for (const Case& c : cases) set_cell(&map, c.key, c.kind, c.content);
    auto contents = contents_of(map, cli::kDefaultPitchMm);
    for (const Case& c : cases) {
        const SetContent& set = contents.at(c.key);
        EXPECT_EQ(set.lines, c.lines) << c.key;
        EXPECT_GE(set.size, kSixPoint - 1e-9) << c.key;
        EXPECT_FALSE(set.overflow) << c.key;
        // Each line within the box, in a monospaced font.
        for (const std::string& line : set.lines)
            EXPECT_LE(cli::glyph_count(line) * 0.6 * set.size, 19.05 - 2.0)
                << c.key << ": " << line;
    }
    // Width sets the limit here: the ten glyphs of "Cappuccino" allow at most 17.05 / (10 * 0.6) =
    // 2.84 mm, while the five of "BAG-S" would allow twice that.
    EXPECT_GT(contents.at("A0").size, contents.at("E0").size) << "a longer layer is set smaller";
}

// At 6 pt whatever still does not fit is cut with an ellipsis and marked; the type never goes
// below 6 pt, also on small keys.
TEST(Legend, WhatDoesNotFitAtSixPointIsCutAndMarked) {
    std::string many;
    // Thirty layers need thirty lines. At 6 pt a line is about 2.54 mm high, so they would take
    // some 76 mm, far more than either box has.
    for (int i = 0; i < 30; ++i) many += "Layer" + std::to_string(i) + "|";
    KeyMapSnapshot map = empty_snapshot();
    set_cell(&map, "A0", ASCII_CODE, ascii(many));
    // Forty letters without a space can't be broken between words, so this label is too wide where
    // the one above is too tall.
    set_cell(&map, "B0", ASCII_CODE, ascii(std::string(40, 'W')));
    set_cell(&map, "C0", ASCII_CODE, ascii("Short"));
    for (double pitch : {cli::kDefaultPitchMm, 10.0}) {
        SCOPED_TRACE(pitch);
        auto contents = contents_of(map, pitch);
        for (const char* key : {"A0", "B0"}) {
            const SetContent& set = contents.at(key);
            EXPECT_TRUE(set.overflow) << key;
            // The type must have been shrunk to the limit before anything was cut.
            EXPECT_DOUBLE_EQ(set.size, kSixPointAsWritten) << key;
            ASSERT_FALSE(set.lines.empty()) << key;
            const std::string& last = set.lines.back();
            EXPECT_EQ(last.substr(last.size() - 3), "\u2026") << key;
            // The margin shrinks with the key: 2 mm at the default pitch of 19.05, but about 1.05
            // mm at a pitch of 10, which leaves 8.95 mm for a line.
            for (const std::string& line : set.lines)
                EXPECT_LE(cli::glyph_count(line) * 0.6 * set.size, pitch - 2.0 * pitch / 19.05)
                    << key << ": " << line;
        }
        // Cutting starts from the end, so the first layer survives whole.
        EXPECT_EQ(contents.at("A0").lines.front(), "Layer0");
        EXPECT_FALSE(contents.at("C0").overflow);
        EXPECT_GE(contents.at("C0").size, kSixPoint - 1e-9);
    }
}

// A key with a caption shows the caption, its layers a line each, in place of what it types.
TEST(Legend, ACaptionStandsForTheContent) {
    // Starts from the full sample map, so that A0 and B0 have a content which the caption must
    // hide, while C0 keeps showing its own.
    KeyMapSnapshot map = till();
    auto caption = [&map](const char* key, const char* text) {
        snprintf(map.cells[cell_from_name(key)].caption, CAPTION_SIZE, "%s", text);
    };
    caption("A0", "Coffee");
    // The newline is the layer break of a caption, as the parser of the text form stores it.
    caption("B0", "Tea\nLarge");
    caption("A1", "Spare");  // no content, yet a caption
    auto contents = contents_of(map, cli::kDefaultPitchMm);
    EXPECT_EQ(contents.at("A0").lines, std::vector<std::string>{"Coffee"});
    EXPECT_EQ(contents.at("B0").lines, (std::vector<std::string>{"Tea", "Large"}));
    EXPECT_EQ(contents.at("A1").lines, std::vector<std::string>{"Spare"});
    ASSERT_FALSE(contents.at("C0").lines.empty());  // without a caption: what it types
    EXPECT_EQ(contents.at("C0").lines.front().substr(0, 3), "UpA");
}

// Cut or not, every layer keeps a line of its own while the box has rows for them all: a long
// first layer gives up its own lines, never the layers after it.
TEST(Legend, ALongLayerIsCutBeforeAnyLayerAfterItIsDropped) {
    KeyMapSnapshot map = empty_snapshot();
    // The first layer has spaces and may spread over several lines, but the short second one must
    // still get the last line of the box.
    set_cell(&map, "A0", ASCII_CODE,
             ascii("VOID\r\xE3 the whole sale and every item on it now|Y\r"));
    // The middle layer has no space to break at, so it takes one cut line at either pitch and the
    // label is exactly three lines high.
    set_cell(&map, "B0", ASCII_CODE, ascii("Y\r|" + std::string(60, 'W') + "|N\r"));
    for (double pitch : {cli::kDefaultPitchMm, 10.0}) {
        SCOPED_TRACE(pitch);
        auto contents = contents_of(map, pitch);
        const SetContent& a0 = contents.at("A0");
        EXPECT_TRUE(a0.overflow);
        // The check on the last line but one needs at least two lines to exist.
        ASSERT_GE(a0.lines.size(), 2u);
        EXPECT_EQ(a0.lines.front().substr(0, 4), "VOID");
        EXPECT_EQ(a0.lines.back(), "Y\u21B5");
        // The ellipsis belongs at the end of the long layer's own last line, just above the layer
        // that follows.
        EXPECT_EQ(a0.lines[a0.lines.size() - 2].substr(a0.lines[a0.lines.size() - 2].size() - 3),
                  "\u2026");
        const SetContent& b0 = contents.at("B0");
        ASSERT_EQ(b0.lines.size(), 3u);
        EXPECT_EQ(b0.lines.front(), "Y\u21B5");
        EXPECT_EQ(b0.lines.back(), "N\u21B5");
    }
}

TEST(Legend, ThePitchScalesTheBoxesWithinTheSheet) {
    std::string svg, error;
    std::vector<std::string> cut;
    ASSERT_TRUE(cli::draw_legend(till(), "t", 15, &svg, &cut, &error)) << error;
    auto root = parse_xml(svg);
    // Applies to each rect in the drawing, so adding one that isn't a key box, such as a
    // background, would fail here.
    for (const Element* rect : root->all("rect")) EXPECT_DOUBLE_EQ(rect->number("width"), 15);
    // One value below and one above the accepted range. Eleven columns and the two gaps between
    // blocks make 13 pitches, so 25 mm would need 325 mm on a sheet 279.4 mm wide. The lower limit
    // is above 9 but not above 10, a pitch that is drawn in the tests above.
    for (double pitch : {9.0, 25.0}) {
        EXPECT_FALSE(cli::draw_legend(till(), "t", pitch, &svg, &cut, &error)) << pitch;
        EXPECT_NE(error.find("mm apart to fit one A4 or Letter sheet"), std::string::npos) << error;
    }
}

// A file name is any bytes: control characters and Latin-1 in the title still give valid XML.
TEST(Legend, AnyBytesInTheMapsNameGiveValidXml) {
    std::string svg, error;
    std::vector<std::string> cut;
    ASSERT_TRUE(
        cli::draw_legend(till(), "ctl-\x01\x1B-latin1-\xE9-<&>.txt", 19.05, &svg, &cut, &error))
        << error;
    auto root = parse_xml(svg);
    std::vector<const Element*> titles = root->all("title");
    ASSERT_EQ(titles.size(), 1u);
    // XML 1.0 doesn't allow the two control characters, and the byte E9 followed by a hyphen isn't
    // valid UTF-8. Each is replaced by one U+FFFD, while the markup characters are escaped and
    // read back unchanged.
    EXPECT_EQ(titles[0]->text, "vrn718 key legend: ctl-\uFFFD\uFFFD-latin1-\uFFFD-<&>.txt");
}

}  // namespace
