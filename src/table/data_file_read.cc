// The data-file skeleton read line by line, as a load takes it and as the
// commands check it: one walk over the lines, so that what a load reads and
// what a command refuses cannot drift apart.
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "files/io_result.h"
#include "table/amount.h"
#include "table/data_file.h"

namespace korveda {

namespace {

// What goes on a line, for a message: "the row count", "row 3's amounts", "key text 2".
struct What {
  std::string_view text;
  long number = 0;
  std::string_view after = {};

  std::string Name() const {
    return number == 0 ? std::string(text) : std::string(text) + std::to_string(number) + std::string(after);
  }
};

// The lines of a file one slot at a time. Lenient takes what each line
// gives; strict also checks that the line is there and is what goes there,
// and keeps the first that is not.
class SkeletonReader {
 public:
  SkeletonReader(ByteSource& source, ReadMode mode) : lines_(source), strict_(mode == ReadMode::Strict) {}

  // A text field: the first `width` characters of its line.
  bool Text(const What& what, std::string& field, int width) {
    if (!strict_) {
      lines_.TextInto(field, width);
      return true;
    }
    if (!Present(what)) return false;
    lines_.TextInto(field, width);
    return Clean();
  }

  // A whole number from `low` to `high`.
  bool Whole(const What& what, long low, long high, long& value) {
    if (!strict_) return lines_.WholeNumber(value) && value >= low && value <= high;
    if (!NumberLine(what)) return false;
    if (!ParseWholeNumber(Trimmed(), value) || value < low || value > high)
      return Wrong(what.Name() + " (a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ")");
    return true;
  }

  // A row's amounts: strictly a line each holding a decimal number; a load
  // reads them as the application reads its amount lines.
  bool Amounts(const TableSchema& profile, long row_number, Row& row) {
    if (!strict_) return !profile.read_amounts || profile.read_amounts(lines_, row);
    for (Amount& amount : row.amount) {
      if (!NumberLine({"row ", row_number, "'s amounts"})) return false;
      const std::optional<Amount> value = ParseDecimal(Trimmed());
      if (!value) return Wrong("row " + std::to_string(row_number) + "'s amount (a number)");
      amount = *value;
    }
    return true;
  }

  // What was wrong: the line named, or the format refused.
  std::string Problem() const { return problem_.empty() ? std::string(IoResultText(kInvalidFormat)) : problem_; }

  // After the last slot: no number was longer than any the program writes.
  bool Finished() const { return !lines_.Overlong() && !number_cut_; }

 private:
  static constexpr int kWholeLine = static_cast<int>(LineReader::kLongestNumber);

  // Strictly, the line is there.
  bool Present(const What& what) {
    if (!lines_.AtEnd()) return true;
    problem_ = "line " + std::to_string(line_ + 1) + ": the file ends where " + what.Name() + " goes";
    return false;
  }

  // The line just read: counted, and no NUL where a text or a program has one.
  bool Clean() {
    ++line_;
    if (line_ > 2 || !lines_.LineHadNul()) return true;
    problem_ = "line " + std::to_string(line_) + ": a NUL byte, which no data file holds";
    return false;
  }

  // A line that holds a number, whole, for Trimmed.
  bool NumberLine(const What& what) {
    if (!Present(what)) return false;
    lines_.TextInto(text_, kWholeLine);
    // Longer than any number: refused as a load refuses it, after the lines that are wrong.
    if (lines_.LineCut()) number_cut_ = true;
    return Clean();
  }

  std::string Trimmed() const {
    const std::size_t first = text_.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text_.substr(first, text_.find_last_not_of(" \t") - first + 1);
  }

  bool Wrong(const std::string& what) {
    problem_ = "line " + std::to_string(line_) + ": \"" + utf8::Take(text_, 40) + "\" where " + what + " goes";
    return false;
  }

  LineReader lines_;
  bool strict_;
  int line_ = 0;
  std::string text_;
  std::string problem_;
  bool number_cut_ = false;
};

}  // namespace

std::string DataFileProblem(const TableSchema& profile, std::string_view bytes, ReadMode mode, FileContents& contents) {
  MemorySource source(bytes);
  return DataFileProblem(profile, source, mode, contents);
}

std::string DataFileProblem(const TableSchema& profile, ByteSource& source, ReadMode mode, FileContents& contents) {
  SkeletonReader in(source, mode);
  contents = FileContents{};
  long count = 0;
  if (!in.Text({"the reference"}, contents.file_ref, 4) || !in.Whole({"the row count"}, 0, profile.capacity, count))
    return in.Problem();
  contents.row_count = static_cast<int>(count);
  contents.rows.reserve(static_cast<std::size_t>(count));
  for (long r = 1; r <= count; ++r) {
    // Every field of the row is read from the file: no placeholder to fill in first.
    Row row;
    row.text.resize(profile.text_widths.size());
    row.amount.resize(static_cast<std::size_t>(profile.amount_count));
    row.grid.resize(static_cast<std::size_t>(profile.cell_count));
    for (std::size_t f = 0; f < profile.text_widths.size(); ++f)
      if (!in.Text({"row ", r}, row.text[f], profile.text_widths[f])) return in.Problem();
    for (std::string& cell : row.grid)
      if (!in.Text({"row ", r}, cell, 2)) return in.Problem();
    if (!in.Amounts(profile, r, row)) return in.Problem();
    contents.rows.push_back(std::move(row));
  }
  if (!in.Text({"the description"}, contents.description, 30)) return in.Problem();
  // The date is kept as three 16-bit unsigned numbers.
  long day = 0, month = 0, year = 0;
  if (!in.Whole({"the day of the date"}, 0, 65535, day) || !in.Whole({"the month of the date"}, 0, 65535, month) ||
      !in.Whole({"the year of the date"}, 0, 65535, year))
    return in.Problem();
  contents.date = {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
  contents.key_texts.resize(static_cast<std::size_t>(profile.key_texts.count));
  for (int i = 1; i <= profile.key_texts.count; ++i)
    if (!in.Text({"key text ", i}, contents.key_texts[static_cast<std::size_t>(i - 1)], profile.key_texts.width))
      return in.Problem();
  return in.Finished() ? std::string() : in.Problem();
}

}  // namespace korveda
