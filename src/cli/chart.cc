#include "cli/chart.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "cli/data_files.h"
#include "cli/html_writing.h"
#include "table/data_file.h"
#include "table/print_out.h"

namespace korveda::cli {

namespace {

// These lengths are in SVG user units, which equal pixels at the chart's own size.
constexpr int kMargin = 16;
constexpr int kBandHeight = 16;
// The drawn width of a grid column, not the number of characters in a cell; that is the profile's
// cell_width.
constexpr int kCellWidth = 18;
// Has to stay clear of the % field, whose text starts at x 278.
constexpr int kGridLeft = 312;
// Room after the grid for a bar's % figure.
constexpr int kFigureRoom = 34;
constexpr int kTitleTop = 22;
constexpr int kLettersBaseline = 66;
constexpr int kFirstBand = 74;
constexpr int kKeyColumnWidth = 220;
constexpr int kCodeSpacing = 64;

// Light enough for the code's letters to read on them.
constexpr const char* kPalette[] = {"#8cb4e0", "#f5a05a", "#e57373", "#7fcdc4", "#8fcf7c", "#f1d45f",
                                    "#c49bd8", "#ffb3c1", "#c8a27c", "#b8c2cc", "#a3e3f0", "#d9e06b"};

// The text as XML character data or attribute value: escaped, and anything
// XML 1.0 cannot hold (a stray byte, a control character) as U+FFFD.
class Xml {
 public:
  std::string operator()(std::string_view text) {
    std::string out;
    for (std::string_view c : utf8::Chars(text)) {
      const auto lead = static_cast<unsigned char>(c[0]);
      const char32_t code = utf8::Decode(c);
      if ((c.size() == 1 && lead >= 0x80) || (lead < 0x20 && lead != '\t') || code == 0xFFFE || code == 0xFFFF) {
        out += "\xEF\xBF\xBD";
        ++replaced;
        continue;
      }
      const std::string_view reference = CharacterReference(c[0]);
      out += reference.empty() ? c : reference;
    }
    return out;
  }
  int replaced = 0;
};

// Takes off blanks at the end but no other white space, and keeps those in front. Text that is
// empty or all blanks gives an empty string.
std::string TrimmedEnd(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// SCHEDULE's grid as its profile gives it.
const AppProfile& Grid() { return ScheduleProfile(); }
int Columns() { return Grid().cell_count; }
char ColumnLabel(int column) { return Grid().cell_labels[static_cast<std::size_t>(column - 1)]; }
// The padded form is what identifies a code: "X" and "X " become the same key in the colour map.
// Cells and key words must both go through here before they are compared.
std::string PaddedCell(std::string_view cell) { return utf8::PadTo(cell, static_cast<std::size_t>(Grid().cell_width)); }

// Neither the never-entered dots nor the blanks the grid shows them as.
bool IsCode(std::string_view padded) {
  // Expects a cell already padded. A bare "." would differ from the placeholder ". " and be taken
  // for a code.
  return padded != Grid().cell_placeholder && padded.find_first_not_of(' ') != std::string_view::npos;
}

// The 36 columns as one grid: the screen shows them in two halves, but a bar runs on across the middle.
int ColumnX(int column) { return kGridLeft + (column - 1) * kCellWidth; }

// The row's % complete when it is a whole number, up to 100.
std::optional<int> Percent(const Row& row) {
  const std::string text = TrimmedEnd(row.text[3]);
  long value = 0;
  // The digit test comes first, so a sign, a decimal point or a blank in front means no figure at
  // all. "75 " gives 75, "150" gives 100, and "5%" or an empty field gives none.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || !ParseWholeNumber(text, value))
    return std::nullopt;
  return static_cast<int>(std::min(value, 100L));
}

std::string Colour(std::size_t n) {
  if (n < std::size(kPalette)) return kPalette[n];
  // Past the palette, hues a golden angle apart.
  char text[40];
  // The thirteenth code has n = 12: 12 * 137.508 is 1650.096, which leaves 210 after whole turns,
  // so the text is "hsl(210, 60%, 72%)". The longest result has 18 characters and fits the buffer.
  std::snprintf(text, sizeof text, "hsl(%d, 60%%, 72%%)", static_cast<int>(std::fmod(n * 137.508, 360.0)));
  return text;
}

std::string Number(int n) { return std::to_string(n); }

// The x of the four text fields, in their headings and in every band.
constexpr int kFieldX[] = {kMargin + 28, kMargin + 56, kMargin + 240, kMargin + 262};

// One colour per code, in the order the codes first appear.
struct CodeColours {
  std::map<std::string, std::string> colour;
  std::vector<std::string> codes;
};

CodeColours ColoursOfCodes(const FileContents& contents) {
  CodeColours colours;
  for (const Row& row : contents.rows)
    for (const std::string& cell : row.grid) {
      const std::string padded = PaddedCell(cell);
      if (IsCode(padded) && !colours.colour.count(padded)) {
        colours.colour[padded] = Colour(colours.codes.size());
        colours.codes.push_back(padded);
      }
    }
  return colours;
}

// Where the picture's parts go: the grid over the bands, the legend under them.
struct Layout {
  int rows;
  int grid_right;
  int width;
  int legend_top;
  int codes_per_line;
  int height;
};

Layout LayOut(const FileContents& contents, std::size_t code_count) {
  Layout layout;
  layout.rows = contents.row_count;
  layout.grid_right = ColumnX(Columns()) + kCellWidth;
  layout.width = layout.grid_right + kFigureRoom + kMargin;
  layout.legend_top = kFirstBand + layout.rows * kBandHeight + 28;
  layout.codes_per_line = std::max(1, (layout.width - 2 * kMargin - 60) / kCodeSpacing);
  const int code_lines =
      code_count == 0 ? 1 : static_cast<int>((code_count + layout.codes_per_line - 1) / layout.codes_per_line);
  layout.height = layout.legend_top + 5 * kBandHeight + 20 + code_lines * kBandHeight + kMargin;
  return layout;
}

int BandTop(int row) { return kFirstBand + (row - 1) * kBandHeight; }

// The svg element's start, its text alternative, the white ground, the print-out's title and file line.
std::string Heading(const Layout& layout, const FileContents& contents, std::string_view alternative, Xml& xml) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" role=\"img\" width=\"" +
                    Number(layout.width) + "\" height=\"" + Number(layout.height) + "\" viewBox=\"0 0 " +
                    Number(layout.width) + " " + Number(layout.height) +
                    "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"11\">\n";
  // The text alternative: the first <title> names the picture for a screen reader.
  out += "<title>" + xml(alternative) + "</title>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + Number(layout.width) + "\" height=\"" + Number(layout.height) +
         "\" fill=\"#ffffff\"/>\n";
  out += "<text x=\"" + Number(kMargin) + "\" y=\"" + Number(kTitleTop) + "\" font-size=\"14\" font-weight=\"bold\">" +
         std::string(Grid().title) + "</text>\n";
  out += "<text x=\"" + Number(kMargin) + "\" y=\"" + Number(kTitleTop + 18) + "\">" +
         xml(PrintFileLine(Grid(), contents.file_ref, contents.description, contents.date)) + "</text>\n";
  return out;
}

std::string HeadingsAndLetters() {
  std::string out = "<g font-weight=\"bold\">\n";
  for (int f = 0; f < 4; ++f)
    out += "<text x=\"" + Number(kFieldX[f]) + "\" y=\"" + Number(kLettersBaseline) + "\">" +
           TrimmedEnd(Grid().headings[static_cast<std::size_t>(f)]) + "</text>\n";
  for (int c = 1; c <= Columns(); ++c)
    out += "<text class=\"letter\" x=\"" + Number(ColumnX(c) + kCellWidth / 2) + "\" y=\"" + Number(kLettersBaseline) +
           "\" text-anchor=\"middle\">" + ColumnLabel(c) + "</text>\n";
  out += "</g>\n";
  return out;
}

// Each row's band: its shade, its number and its four texts.
std::string Bands(const Layout& layout, const FileContents& contents, Xml& xml) {
  std::string out;
  for (int r = 1; r <= layout.rows; ++r) {
    const Row& row = contents.rows[static_cast<std::size_t>(r - 1)];
    const int top = BandTop(r);
    const int baseline = top + 12;
    out += "<g class=\"band\" data-row=\"" + Number(r) + "\">\n";
    out += "<rect x=\"" + Number(kMargin) + "\" y=\"" + Number(top) + "\" width=\"" +
           Number(layout.width - 2 * kMargin) + "\" height=\"" + Number(kBandHeight) + "\" fill=\"" +
           (r % 2 == 0 ? "#f0f0f0" : "#fafafa") + "\"/>\n";
    out += "<text x=\"" + Number(kMargin + 20) + "\" y=\"" + Number(baseline) + "\" text-anchor=\"end\">" + Number(r) +
           "</text>\n";
    for (int f = 0; f < 4; ++f)
      out += "<text x=\"" + Number(kFieldX[f]) + "\" y=\"" + Number(baseline) + "\">" +
             xml(TrimmedEnd(row.text[static_cast<std::size_t>(f)])) + "</text>\n";
    out += "</g>\n";
  }
  return out;
}

std::string GridLines(const Layout& layout) {
  std::string out = "<g stroke=\"#d0d0d0\" stroke-width=\"1\">\n";
  for (int c = 1; c <= Columns() + 1; ++c) {
    // The line on each column's left edge, and the right edge of each half.
    const int x = c <= Columns() ? ColumnX(c) : layout.grid_right;
    out += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(kFirstBand) + "\" x2=\"" + Number(x) + "\" y2=\"" +
           Number(kFirstBand + layout.rows * kBandHeight) + "\"/>\n";
  }
  out += "</g>\n";
  return out;
}

// A bar in every coded cell, in its code's colour, with the code on it.
std::string Bars(const Layout& layout, const FileContents& contents, const CodeColours& colours, Xml& xml) {
  std::string out = "<g font-size=\"9\" text-anchor=\"middle\">\n";
  for (int r = 1; r <= layout.rows; ++r) {
    const Row& row = contents.rows[static_cast<std::size_t>(r - 1)];
    const int top = BandTop(r);
    for (int c = 1; c <= Columns(); ++c) {
      const std::string padded = PaddedCell(row.grid[static_cast<std::size_t>(c - 1)]);
      if (!IsCode(padded)) continue;
      const std::string code = xml(padded);
      const std::string label = std::string(1, ColumnLabel(c));
      out += "<rect class=\"bar\" data-row=\"" + Number(r) + "\" data-column=\"" + label + "\" data-code=\"" + code +
             "\" x=\"" + Number(ColumnX(c)) + "\" y=\"" + Number(top + 2) + "\" width=\"" + Number(kCellWidth) +
             "\" height=\"" + Number(kBandHeight - 4) + "\" fill=\"" + colours.colour.at(padded) + "\"><title>row " +
             Number(r) + ", column " + label + ": " + code + "</title></rect>\n";
      out += "<text x=\"" + Number(ColumnX(c) + kCellWidth / 2) + "\" y=\"" + Number(top + 11) + "\">" +
             TrimmedEnd(code) + "</text>\n";
    }
  }
  out += "</g>\n";
  return out;
}

// % complete on each bar: the done part of it, from its first coded cell to
// its last, darker, and the figure at its end.
std::string Completion(const Layout& layout, const FileContents& contents) {
  std::string out = "<g class=\"complete\" font-size=\"9\">\n";
  for (int r = 1; r <= layout.rows; ++r) {
    const Row& row = contents.rows[static_cast<std::size_t>(r - 1)];
    const auto percent = Percent(row);
    int first = 0, last = 0;
    for (int c = 1; c <= Columns(); ++c)
      if (IsCode(PaddedCell(row.grid[static_cast<std::size_t>(c - 1)]))) {
        if (first == 0) first = c;
        last = c;
      }
    if (!percent || first == 0) continue;
    const int top = BandTop(r);
    const int span = ColumnX(last) + kCellWidth - ColumnX(first);
    out += "<rect class=\"done\" data-row=\"" + Number(r) + "\" x=\"" + Number(ColumnX(first)) + "\" y=\"" +
           Number(top + kBandHeight - 6) + "\" width=\"" + Number(span * *percent / 100) +
           "\" height=\"4\" fill=\"#000000\" fill-opacity=\"0.45\"/>\n";
    out += "<text class=\"percent\" data-row=\"" + Number(r) + "\" x=\"" + Number(ColumnX(last) + kCellWidth + 3) +
           "\" y=\"" + Number(top + 11) + "\">" + Number(*percent) + "%</text>\n";
  }
  out += "</g>\n";
  return out;
}

// The key as on screen and paper: three columns of four texts. A text whose
// first word is a code of the grid gets that code's colour.
std::string Key(const Layout& layout, const FileContents& contents, const CodeColours& colours, Xml& xml) {
  std::string out =
      "<text x=\"" + Number(kMargin) + "\" y=\"" + Number(layout.legend_top) + "\" font-weight=\"bold\">KEY:</text>\n";
  for (std::size_t i = 0; i < contents.key_texts.size(); ++i) {
    const std::string& text = contents.key_texts[i];
    const int x = kMargin + static_cast<int>(i / 4) * kKeyColumnWidth;
    const int baseline = layout.legend_top + static_cast<int>(i % 4 + 1) * kBandHeight;
    const std::string trimmed = TrimmedEnd(text);
    const std::string first_word = trimmed.substr(0, trimmed.find(' '));
    const auto match = colours.colour.find(PaddedCell(first_word));
    if (!first_word.empty() && utf8::CharCount(first_word) <= 2 && match != colours.colour.end())
      out += "<rect x=\"" + Number(x) + "\" y=\"" + Number(baseline - 10) + "\" width=\"12\" height=\"12\" fill=\"" +
             match->second + "\"/>\n";
    out +=
        "<text class=\"key\" x=\"" + Number(x + 18) + "\" y=\"" + Number(baseline) + "\">" + xml(trimmed) + "</text>\n";
  }
  return out;
}

// Every code of the grid with its colour. The codes were counted where they
// stand in the grid, so their replacements are not counted again.
std::string CodeList(const Layout& layout, const CodeColours& colours) {
  Xml again;
  const int codes_top = layout.legend_top + 5 * kBandHeight + 12;
  std::string out =
      "<text x=\"" + Number(kMargin) + "\" y=\"" + Number(codes_top) + "\" font-weight=\"bold\">CODES:</text>\n";
  if (colours.codes.empty())
    out += "<text x=\"" + Number(kMargin + 60) + "\" y=\"" + Number(codes_top) + "\">none</text>\n";
  for (std::size_t i = 0; i < colours.codes.size(); ++i) {
    const int x = kMargin + 60 + static_cast<int>(i % layout.codes_per_line) * kCodeSpacing;
    const int baseline = codes_top + static_cast<int>(i / layout.codes_per_line) * kBandHeight;
    out += "<rect class=\"swatch\" x=\"" + Number(x) + "\" y=\"" + Number(baseline - 10) +
           "\" width=\"18\" height=\"12\" fill=\"" + colours.colour.at(colours.codes[i]) + "\"/>\n";
    out += "<text x=\"" + Number(x + 24) + "\" y=\"" + Number(baseline) + "\">" + again(TrimmedEnd(colours.codes[i])) +
           "</text>\n";
  }
  return out;
}

}  // namespace

std::string ChartElement(const FileContents& contents, int& replaced, std::string_view alternative) {
  Xml xml;
  const CodeColours colours = ColoursOfCodes(contents);
  const Layout layout = LayOut(contents, colours.codes.size());
  std::string out = Heading(layout, contents, alternative, xml);
  out += HeadingsAndLetters();
  // Bands, then the grid lines over them, then the bars.
  out += Bands(layout, contents, xml);
  out += GridLines(layout);
  out += Bars(layout, contents, colours, xml);
  out += Completion(layout, contents);
  out += "<g class=\"legend\">\n";
  out += Key(layout, contents, colours, xml);
  out += CodeList(layout, colours);
  out += "</g>\n</svg>\n";
  replaced = xml.replaced;
  return out;
}

std::string ChartSvg(const FileContents& contents, int& replaced) {
  const std::string alternative = "Bar chart of SCHEDULE " + TrimmedEnd(contents.file_ref) + ": " +
                                  std::to_string(contents.row_count) + " row(s), their bars in the 36 grid columns";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + ChartElement(contents, replaced, alternative);
}

// Needs at least one operand, the path of the file. The result is the exit code: 0 once the chart
// is written, 1 otherwise.
int RunChart(const Options& options) {
  const std::string& path = options.operands[0];
  Classified classified;
  const auto contents = ReadTable(path, classified);
  if (!contents) return 1;
  // Comparing addresses is enough, as ScheduleProfile returns the same static object on each call.
  if (classified.profile != &Grid()) {
    Complain(path + ": a chart is drawn from a SCHEDULE file (.SHD, .SXD or a rescue file of one)");
    return 1;
  }
  int replaced = 0;
  const std::string svg = ChartSvg(*contents, replaced);
  // Replaced characters bring a message but no failure: the chart is still written and the exit
  // code depends on that alone.
  if (replaced > 0)
    Complain(path + ": " + std::to_string(replaced) +
             " character(s) that SVG cannot hold (bytes that are no UTF-8, control characters) drawn as U+FFFD");
  return WriteOutput(options.output, svg) ? 0 : 1;
}

}  // namespace korveda::cli
