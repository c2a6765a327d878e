#include "cli/legend.h"

#include <cstdio>
#include <vector>

#include "cli/keycap_text.h"

namespace cli {
namespace {

// A sheet that fits both A4 (210 x 297) and Letter (215.9 x 279.4), landscape, with the margin
// most printers need.
constexpr double kSheetWidth = 279.4;
constexpr double kSheetHeight = 210.0;
constexpr double kMargin = 6.35;
constexpr double kKeypadTop = 30.0;  // below the title lines

// Cut marks stand off the keypad's blocks by a gap, so none reaches into a box.
constexpr double kMarkGap = 1.5;
constexpr double kMarkLength = 4.0;

// The keypad's layout in pitches: a gap of one key after columns 1 and 6 and below row 0.
constexpr int kCols = 11;
constexpr int kRows = 6;
constexpr double kWidthPitches = kCols + 2;
constexpr double kHeightPitches = kRows + 1;

constexpr double kMinPitch = 10.0;

// A monospaced font, whose glyphs all advance by the same part of the font size.
constexpr const char* kFont = "DejaVu Sans Mono, Liberation Mono, Courier New, monospace";
constexpr double kAdvance = 0.6;
constexpr double kLineHeight = 1.2;
// The content's font sizes at the standard pitch, largest first; a longer content takes a smaller
// one, and what the smallest cannot hold is cut with an ellipsis.
constexpr double kContentSizes[] = {3.6, 3.0, 2.5, 2.1};
constexpr double kLabelSize = 2.0;
constexpr const char* kEllipsis = "\u2026";

std::string number(double value) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

// The first `count` characters of a UTF-8 string, and the rest.
std::string first_glyphs(const std::string& text, int count) {
    size_t i = 0;
    for (int n = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == count) break;
    }
    return text.substr(0, i);
}

// The words set on lines of at most `width` characters; a word longer than a line is split.
std::vector<std::string> wrap(const std::vector<std::string>& words, int width) {
    std::vector<std::string> lines;
    std::string line;
    for (std::string word : words) {
        while (glyph_count(word) > width) {
            if (!line.empty()) lines.push_back(line);
            line.clear();
            std::string head = first_glyphs(word, width);
            lines.push_back(head);
            word = word.substr(head.size());
        }
        if (word.empty()) continue;
        if (!line.empty() && glyph_count(line) + 1 + glyph_count(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct SetText {
    double size;
    std::vector<std::string> lines;
};

bool fits(const std::vector<std::string>& lines, int rows) {
    return static_cast<int>(lines.size()) <= rows;
}

bool splits_no_word(const std::vector<std::string>& words, int columns) {
    for (const std::string& word : words)
        if (glyph_count(word) > columns) return false;
    return true;
}

// The largest font size at which the words fit a box, whole words first, then split; at the
// smallest, the last line that fits ends with an ellipsis.
SetText set_in_box(const std::vector<std::string>& words, double width, double height,
                   double scale) {
    SetText set;
    for (bool split : {false, true}) {
        for (double size : kContentSizes) {
            set.size = size * scale;
            int columns = static_cast<int>(width / (kAdvance * set.size));
            if (!split && !splits_no_word(words, columns)) continue;
            set.lines = wrap(words, columns);
            if (fits(set.lines, static_cast<int>(height / (kLineHeight * set.size)))) return set;
        }
    }
    int columns = static_cast<int>(width / (kAdvance * set.size));
    set.lines.resize(static_cast<size_t>(height / (kLineHeight * set.size)));
    std::string& last = set.lines.back();
    if (glyph_count(last) >= columns) last = first_glyphs(last, columns - 1);
    last += kEllipsis;
    return set;
}

class Sheet {
  public:
    Sheet(double pitch) : pitch_(pitch), scale_(pitch / kDefaultPitchMm) {
        left_ = (kSheetWidth - kWidthPitches * pitch) / 2;
    }

    // Where the box of a key begins, in millimetres from the sheet's top left.
    double box_x(int col) const { return left_ + (col + (col >= 2) + (col >= 7)) * pitch_; }
    double box_y(int row) const { return kKeypadTop + (row + (row >= 1)) * pitch_; }

    void key(const std::string& name, int row, int col, const CellContent& content) {
        double x = box_x(col), y = box_y(row);
        double pad = 1.0 * scale_;
        double label = kLabelSize * scale_;
        out_ += "<g class=\"key\" id=\"key-" + name + "\">\n";
        out_ += "<rect class=\"cut\" x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" +
                number(pitch_) + "\" height=\"" + number(pitch_) + "\"/>\n";
        out_ += "<text class=\"label\" x=\"" + number(x + pad) + "\" y=\"" +
                number(y + pad + label * 0.8) + "\" font-size=\"" + number(label) + "\">" + name +
                "</text>\n";
        // The content sits below the name, centred in what is left of the box.
        double top = y + pad + label * kLineHeight;
        double width = pitch_ - 2 * pad, height = y + pitch_ - pad - top;
        std::vector<std::string> words = keycap_words(content);
        if (!words.empty()) {
            SetText set = set_in_box(words, width, height, scale_);
            double block = static_cast<double>(set.lines.size()) * kLineHeight * set.size;
            double first = top + (height - block) / 2 + set.size * 0.95;
            out_ += "<text class=\"content\" font-size=\"" + number(set.size) +
                    "\" text-anchor=\"middle\">";
            for (size_t i = 0; i < set.lines.size(); ++i)
                out_ += "<tspan x=\"" + number(x + pitch_ / 2) + "\" y=\"" +
                        number(first + static_cast<double>(i) * kLineHeight * set.size) + "\">" +
                        escaped(set.lines[i]) + "</tspan>";
            out_ += "</text>\n";
        }
        out_ += "</g>\n";
    }

    // Ticks on every cut line of a block of boxes, outside it.
    void cut_marks(int first_col, int last_col, int first_row, int last_row) {
        double x0 = box_x(first_col), x1 = box_x(last_col) + pitch_;
        double y0 = box_y(first_row), y1 = box_y(last_row) + pitch_;
        for (int col = first_col; col <= last_col + 1; ++col) {
            double x = col > last_col ? x1 : box_x(col);
            line(x, y0 - kMarkGap - kMarkLength, x, y0 - kMarkGap);
            line(x, y1 + kMarkGap, x, y1 + kMarkGap + kMarkLength);
        }
        for (int row = first_row; row <= last_row + 1; ++row) {
            double y = row > last_row ? y1 : box_y(row);
            line(x0 - kMarkGap - kMarkLength, y, x0 - kMarkGap, y);
            line(x1 + kMarkGap, y, x1 + kMarkGap + kMarkLength, y);
        }
    }

    void text(const std::string& cls, double x, double y, double size, const std::string& s) {
        out_ += "<text class=\"" + cls + "\" x=\"" + number(x) + "\" y=\"" + number(y) +
                "\" font-size=\"" + number(size) + "\">" + escaped(s) + "</text>\n";
    }

    void line(double x0, double y0, double x1, double y1) {
        out_ += "<line x1=\"" + number(x0) + "\" y1=\"" + number(y0) + "\" x2=\"" + number(x1) +
                "\" y2=\"" + number(y1) + "\"/>\n";
    }

    void raw(const std::string& s) { out_ += s; }
    const std::string& document() const { return out_; }

  private:
    double pitch_, scale_, left_;
    std::string out_;
};

// A title line that fits the sheet: an over-long one loses its middle.
std::string fitted(const std::string& text, double size) {
    int columns = static_cast<int>((kSheetWidth - 2 * kMargin) / (kAdvance * size));
    if (glyph_count(text) <= columns) return text;
    return first_glyphs(text, columns - 1) + kEllipsis;
}

}  // namespace

bool draw_legend(const KeyMapSnapshot& map, const std::string& title, double pitch_mm,
                 std::string* svg, std::string* error) {
    double max_pitch = (kSheetWidth - 2 * (kMargin + kMarkGap + kMarkLength)) / kWidthPitches;
    double max_by_height =
        (kSheetHeight - kMargin - kMarkGap - kMarkLength - kKeypadTop) / kHeightPitches;
    if (max_by_height < max_pitch) max_pitch = max_by_height;
    if (pitch_mm > max_pitch || pitch_mm < kMinPitch) {
        *error = "--pitch " + number(pitch_mm) + ": the keys must be " + number(kMinPitch) +
                 " to " + number(static_cast<int>(max_pitch * 100) / 100.0) +
                 " mm apart to fit one A4 or Letter sheet";
        return false;
    }
    Sheet sheet(pitch_mm);
    sheet.raw(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        number(kSheetWidth) + "mm\" height=\"" + number(kSheetHeight) + "mm\" viewBox=\"0 0 " +
        number(kSheetWidth) + " " + number(kSheetHeight) + "\">\n");
    sheet.raw("<title>" + escaped("vrn718 key legend: " + title) + "</title>\n");
    sheet.raw(std::string("<style>text { font-family: ") + kFont +
              "; fill: #000; } .label { fill: #555; } .cut { fill: none; stroke: #999; "
              "stroke-width: 0.15; } line { stroke: #000; stroke-width: 0.2; }</style>\n");
    sheet.text(
        "title", kMargin, kMargin + 5, 4.2,
        fitted("vrn718 key legend: " + title + "  (key pitch " + number(pitch_mm) + " mm)", 4.2));
    sheet.text("note", kMargin, kMargin + 11, 2.8,
               "Print at actual size (100 %) on A4 or Letter, landscape; the bar is 50 mm. Cut "
               "along the grey lines.");
    // A bar of known length to check the print's scale.
    double bar_y = kMargin + 15;
    sheet.line(kMargin, bar_y, kMargin + 50, bar_y);
    sheet.line(kMargin, bar_y - 1.5, kMargin, bar_y + 1.5);
    sheet.line(kMargin + 50, bar_y - 1.5, kMargin + 50, bar_y + 1.5);

    for (int cell = 0; cell < KEYPAD_CELLS; ++cell) {
        int row = cell_row(cell), col = cell_col(cell);
        if (row == kRows - 1 && col == kCols - 1) continue;  // K5 is no key
        sheet.key(cell_name(cell), row, col, map.cells[cell]);
    }
    sheet.raw("<g class=\"cut-marks\">\n");
    const int blocks[][2] = {{0, 1}, {2, 6}, {7, 10}};
    for (const auto& block : blocks) {
        sheet.cut_marks(block[0], block[1], 0, 0);
        sheet.cut_marks(block[0], block[1], 1, kRows - 1);
    }
    sheet.raw("</g>\n</svg>\n");
    *svg = sheet.document();
    return true;
}

}  // namespace cli
