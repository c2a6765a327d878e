// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cli/keycap_text.h"
#include "cli/text_escape.h"
#include "core/model/keymap.h"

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

// The keypad's layout in pitches: a gap of one key between its blocks and below row 0.
constexpr double kWidthPitches = KEYPAD_COLS + gaps_before_col(MAX_COL);
constexpr double kHeightPitches = KEYPAD_ROWS + gaps_before_row(MAX_ROW);

constexpr double kMinPitch = 10.0;

// A monospaced font, whose glyphs all advance by the same part of the font size.
constexpr const char* kFont = "DejaVu Sans Mono, Liberation Mono, Courier New, monospace";
constexpr double kAdvance = 0.6;
constexpr double kLineHeight = 1.2;
// The content's largest font size at the standard pitch; a longer content is set smaller, down to
// the smallest a cashier still reads (6 pt, whatever the pitch), in steps of a tenth. What does
// not fit at the smallest is cut with an ellipsis and set in the overflow colour.
constexpr double kLargestContentSize = 3.6;
constexpr double kSmallestContentSize = 2.12;  // 6 pt is 2.117 mm; the sheet is in hundredths
constexpr double kSizeStep = 0.9;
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

// Any bytes as SVG text: a map's name may hold control characters or bytes that are not UTF-8.
std::string escaped(const std::string& text) {
    return xml_escaped(text);
}

// The first `count` characters of a UTF-8 string, and the rest.
std::string first_glyphs(const std::string& text, int count) {
    size_t i = 0;
    for (int n = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == count) break;
    }
    return text.substr(0, i);
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

// The words set on lines of at most `width` characters, broken only between words; a word longer
// than a line stands alone on its line.
std::vector<std::string> wrap(const std::vector<std::string>& words, int width) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty() && glyph_count(line) + 1 + glyph_count(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);  // an empty layer keeps its line
    return lines;
}

// A line cut to `width` characters, the ellipsis in its last.
std::string cut(const std::string& line, int width) {
    if (glyph_count(line) < width) return line + kEllipsis;
    return first_glyphs(line, width - 1) + kEllipsis;
}

struct SetText {
    double size;
    std::vector<std::string> lines;
    bool overflows;  // something did not fit and was cut
};

int longest(const std::vector<std::string>& lines) {
    int most = 0;
    for (const std::string& line : lines)
        if (glyph_count(line) > most) most = glyph_count(line);
    return most;
}

// The font sizes to try, largest first, ending at the smallest readable one.
std::vector<double> content_sizes(double scale) {
    std::vector<double> sizes;
    // Each in the hundredths of a millimetre the sheet is written in, rounded down so that the
    // lines set at it stay inside their box.
    for (double size = kLargestContentSize * scale; size > kSmallestContentSize; size *= kSizeStep)
        sizes.push_back(std::floor(size * 100) / 100);
    sizes.push_back(kSmallestContentSize);
    return sizes;
}

// The layers at the smallest size, cut to `columns` and `rows` with an ellipsis where something
// is left out. Every layer keeps a line of its own while there are rows for them all: the layer
// with the most lines gives up its last one until the rest fit.
SetText cut_to_fit(const std::vector<std::vector<std::string>>& layers, int columns, int rows) {
    std::vector<std::vector<std::string>> lines;
    for (const auto& layer : layers) {
        lines.push_back(wrap(layer, columns));
        for (std::string& line : lines.back())
            if (glyph_count(line) > columns) line = cut(line, columns);
    }
    auto total = [&lines] {
        size_t count = 0;
        for (const auto& layer : lines) count += layer.size();
        return count;
    };
    auto mark_cut = [columns](std::string* line) {
        if (!line->ends_with(kEllipsis)) *line = cut(*line, columns);
    };
    size_t room = static_cast<size_t>(rows);
    if (lines.size() > room) {
        // More layers than rows: one line each, as many as there are rows.
        lines.resize(room);
        for (auto& layer : lines) {
            if (layer.size() > 1) mark_cut(&layer.front());
            layer.resize(1);
        }
        mark_cut(&lines.back().back());
    }
    while (total() > room) {
        auto most = std::max_element(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
            return a.size() < b.size();
        });
        most->pop_back();
        mark_cut(&most->back());
    }
    SetText set = {kSmallestContentSize, {}, true};
    for (const auto& layer : lines) set.lines.insert(set.lines.end(), layer.begin(), layer.end());
    return set;
}

// The largest font size at which the layers fit a box. Layers that can each stand on one line of
// their own, at any size, do, so that a cashier tells them apart; otherwise (and for a content of
// one layer, which is better read large) each is broken between words. At the smallest size,
// what still does not fit is cut with an ellipsis. No word is ever broken.
SetText set_in_box(const std::vector<std::vector<std::string>>& layers, double width, double height,
                   double scale) {
    std::vector<double> sizes = content_sizes(scale);
    auto columns_at = [width](double size) { return static_cast<int>(width / (kAdvance * size)); };
    auto rows_at = [height](double size) {
        return static_cast<int>(height / (kLineHeight * size));
    };
    for (double size : layers.size() > 1 ? sizes : std::vector<double>{}) {
        std::vector<std::string> lines;
        lines.reserve(layers.size());
        for (const auto& layer : layers) lines.push_back(joined(layer));
        if (longest(lines) <= columns_at(size) && static_cast<int>(lines.size()) <= rows_at(size))
            return {size, lines, false};
    }
    auto wrapped = [&layers](int columns) {
        std::vector<std::string> lines;
        for (const auto& layer : layers)
            for (const std::string& line : wrap(layer, columns)) lines.push_back(line);
        return lines;
    };
    for (double size : sizes) {
        std::vector<std::string> lines = wrapped(columns_at(size));
        if (longest(lines) <= columns_at(size) && static_cast<int>(lines.size()) <= rows_at(size))
            return {size, lines, false};
    }
    return cut_to_fit(layers, columns_at(kSmallestContentSize), rows_at(kSmallestContentSize));
}

class Sheet {
  public:
    Sheet(double pitch) : pitch_(pitch), scale_(pitch / kDefaultPitchMm) {
        left_ = (kSheetWidth - kWidthPitches * pitch) / 2;
    }

    // Where the box of a key begins, in millimetres from the sheet's top left.
    double box_x(int col) const { return left_ + (col + gaps_before_col(col)) * pitch_; }
    double box_y(int row) const { return kKeypadTop + (row + gaps_before_row(row)) * pitch_; }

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
        std::vector<std::vector<std::string>> layers = keycap_layers(content);
        if (!layers.empty()) {
            SetText set = set_in_box(layers, width, height, scale_);
            if (set.overflows) cut_keys_.push_back(name);
            double block = static_cast<double>(set.lines.size()) * kLineHeight * set.size;
            double first = top + (height - block) / 2 + set.size * 0.95;
            out_ += std::string("<text class=\"content") + (set.overflows ? " overflow" : "") +
                    "\" font-size=\"" + number(set.size) + "\" text-anchor=\"middle\">";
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
    const std::vector<std::string>& cut_keys() const { return cut_keys_; }

  private:
    double pitch_, scale_, left_;
    std::string out_;
    std::vector<std::string> cut_keys_;
};

// A title line that fits the sheet: an over-long one loses its middle.
std::string fitted(const std::string& text, double size) {
    int columns = static_cast<int>((kSheetWidth - 2 * kMargin) / (kAdvance * size));
    if (glyph_count(text) <= columns) return text;
    return first_glyphs(text, columns - 1) + kEllipsis;
}

}  // namespace

bool draw_legend(const KeyMapSnapshot& map, const std::string& title, double pitch_mm,
                 std::string* svg, std::vector<std::string>* cut_keys, std::string* error) {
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
              "stroke-width: 0.15; } .overflow { fill: #b00000; } line { stroke: #000; "
              "stroke-width: 0.2; "
              "}</style>\n");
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
        if (row == MAX_ROW && col == MAX_COL) continue;  // K5 is no key
        sheet.key(cell_name(cell), row, col, map.cells[cell]);
    }
    sheet.raw("<g class=\"cut-marks\">\n");
    for (const COL_BLOCK& block : KEYPAD_BLOCKS) {
        sheet.cut_marks(block.first_col, block.last_col, 0, 0);
        sheet.cut_marks(block.first_col, block.last_col, 1, MAX_ROW);
    }
    sheet.raw("</g>\n</svg>\n");
    *svg = sheet.document();
    *cut_keys = sheet.cut_keys();
    return true;
}

}  // namespace cli
