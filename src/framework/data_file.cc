/*
 * Turns a table into the lines of a data file and back, and loads or backs up such a file through
 * FileSystem. Reading goes from bytes through LineReader into FileContents, and ToDataSet then
 * builds the table's own form from that. ReadDataFile and WriteDataFile walk the same sequence of
 * lines, with the profile's widths, counts and row hooks deciding its length, so a change to one
 * needs the same change in the other.
 */
#include "framework/data_file.h"

#include <climits>

#include "console/utf8.h"

namespace korveda {

Row PlaceholderRow(const AppProfile& profile) {
  Row row;
  row.text.assign(profile.text_widths.size(), std::string(kEmptyField));
  row.amount.assign(static_cast<std::size_t>(profile.amount_count), 0.0);
  row.cell.assign(static_cast<std::size_t>(profile.cell_count), std::string(profile.cell_placeholder));
  return row;
}

// Data ends at the first 0x1A byte, the old DOS end-of-file mark; whatever follows it is never
// seen.
LineReader::LineReader(std::string_view bytes) : bytes_(bytes) {
  const std::size_t end = bytes_.find('\x1a');
  if (end != std::string_view::npos) bytes_ = bytes_.substr(0, end);
}

// Past the end this keeps returning an empty line instead of failing, so a file that stops early
// reads as empty fields.
std::string_view LineReader::Line() {
  if (AtEnd()) return {};
  const std::size_t end = bytes_.find('\n', pos_);
  std::string_view line;
  if (end == std::string_view::npos) {
    line = bytes_.substr(pos_);
    pos_ = bytes_.size();
  } else {
    line = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string LineReader::Text(int width) { return utf8::Take(Line(), static_cast<std::size_t>(width)); }

// Line breaks count as blanks before the number, so empty lines ahead of it are passed over. From
// "  12 abc" the token is "12", and the next read starts on the following line.
std::string LineReader::NumberToken() {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!AtEnd() && blank(bytes_[pos_])) ++pos_;
  const std::size_t start = pos_;
  while (!AtEnd() && !blank(bytes_[pos_])) ++pos_;
  std::string token(bytes_.substr(start, pos_ - start));
  // The rest of the number's line is skipped.
  while (!AtEnd() && bytes_[pos_] != '\n') ++pos_;
  if (!AtEnd()) ++pos_;
  return token;
}

bool LineReader::WholeNumber(long& value) {
  const std::string token = NumberToken();
  // The token is empty only when the data has run out; that counts as 0, so an empty file reads as
  // a table without rows.
  if (token.empty()) {
    value = 0;
    return true;
  }
  return ParseWholeNumber(token, value);
}

// Leaves value untouched on failure. A sign needs at least one digit after it, and blanks are
// refused.
bool ParseWholeNumber(std::string_view text, long& value) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (pos >= text.size()) return false;
  long result = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return false;
    // Tested before multiplying, because signed overflow is undefined. With a LONG_MAX ending in
    // 807, the digits before the last may be followed by 7 but not by 8.
    if (result > (LONG_MAX - (c - '0')) / 10) return false;
    result = result * 10 + (c - '0');
  }
  value = negative ? -result : result;
  return true;
}

std::optional<std::string> DataFileName(std::string_view reference, std::string_view extension) {
  while (!reference.empty() && reference.front() == ' ') reference.remove_prefix(1);
  while (!reference.empty() && reference.back() == ' ') reference.remove_suffix(1);
  for (const char c : reference) {
    // Where char is signed, the bytes of a non-ASCII letter are negative and would pass for
    // control characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || u < 32 || u == 127) return std::nullopt;
  }
  return std::string(reference) + std::string(extension);
}

namespace {

void Put(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

// Pads by characters, not bytes: "7" in width 3 gets two spaces. Longer text is left whole.
std::string RightAligned(std::string_view text, std::size_t width) {
  const std::size_t have = utf8::CharCount(text);
  return (have < width ? std::string(width - have, ' ') : std::string()) + std::string(text);
}

}  // namespace

DataSet ToDataSet(const AppProfile& profile, const FileContents& contents) {
  DataSet data;
  // Table rows count from 1, so 3 rows take 4 entries and row 0 stays a placeholder; the file's
  // rows count from 0.
  data.rows.assign(static_cast<std::size_t>(contents.row_count) + 1, PlaceholderRow(profile));
  data.file_ref = contents.file_ref;
  data.description = contents.description;
  data.update_date = contents.date;
  data.row_count = contents.row_count;
  for (int r = 1; r <= contents.row_count; ++r)
    data.rows[static_cast<std::size_t>(r)] = contents.rows[static_cast<std::size_t>(r - 1)];
  data.extra = contents.extra;
  return data;
}

std::string WriteDataFile(const AppProfile& profile, const DataSet& data) {
  std::string out;
  Put(out, RightAligned(data.file_ref, 4));
  Put(out, RightAligned(std::to_string(data.row_count), 3));
  for (int r = 1; r <= data.row_count; ++r) {
    const Row& row = data.rows[static_cast<std::size_t>(r)];
    for (const std::string& field : row.text) Put(out, field);
    for (const std::string& cell : row.cell) Put(out, cell);
    // Amounts reach the file only through this hook, which must write what read_row_extra reads.
    if (profile.write_row_extra) profile.write_row_extra(row, out);
  }
  Put(out, data.description);
  Put(out, std::to_string(data.update_date.day));
  Put(out, std::to_string(data.update_date.month));
  Put(out, std::to_string(data.update_date.year));
  for (const std::string& text : data.extra) Put(out, text);
  return out;
}

// On false, contents may be partly filled, so callers use it only after true.
bool ReadDataFile(const AppProfile& profile, std::string_view bytes, FileContents& contents) {
  LineReader reader(bytes);
  contents = FileContents{};
  contents.file_ref = reader.Text(4);
  long count = 0;
  // The limit comes before the cast to int and the reserve, so a wild count can neither be cut
  // short nor claim memory.
  if (!reader.WholeNumber(count) || count < 0 || count > profile.capacity) return false;
  contents.row_count = static_cast<int>(count);
  contents.rows.reserve(static_cast<std::size_t>(count));
  for (long r = 0; r < count; ++r) {
    Row row = PlaceholderRow(profile);
    for (std::size_t f = 0; f < profile.text_widths.size(); ++f) row.text[f] = reader.Text(profile.text_widths[f]);
    for (std::string& cell : row.cell) cell = reader.Text(2);
    if (profile.read_row_extra && !profile.read_row_extra(reader, row)) return false;
    contents.rows.push_back(std::move(row));
  }
  contents.description = reader.Text(30);
  long day = 0, month = 0, year = 0;
  if (!reader.WholeNumber(day) || !reader.WholeNumber(month) || !reader.WholeNumber(year)) return false;
  // The date is kept as three 16-bit unsigned numbers.
  for (long v : {day, month, year})
    if (v < 0 || v > 65535) return false;
  contents.date = {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
  for (int i = 0; i < profile.extra.count; ++i) contents.extra.push_back(reader.Text(profile.extra.width));
  return true;
}

int LoadDataFile(FileSystem& files, const AppProfile& profile, std::string_view name, FileContents& contents) {
  std::string bytes;
  int code = files.ReadFile(name, bytes);
  // The whole file is read and checked before anything in the table changes.
  if (code == kOk && !ReadDataFile(profile, bytes, contents)) code = kInvalidFormat;
  return code;
}

int MoveToBackup(FileSystem& files, const AppProfile& profile, std::string_view reference) {
  const auto data_name = DataFileName(reference, profile.data_extension);
  const auto backup_name = DataFileName(reference, profile.backup_extension);
  if (!data_name || !backup_name) return kPathNotFound;
  std::string from = *data_name;
  std::string to = *backup_name;
  // Nothing is found when the exact name exists or several names match; the typed letters then
  // stand.
  if (const auto other = files.FindIgnoringCase(from)) {
    from = *other;
    // The new backup takes the data file's own letters, unless a backup in other letters is there to replace.
    to = from.substr(0, from.size() - profile.data_extension.size()) + std::string(profile.backup_extension);
  }
  if (const auto other = files.FindIgnoringCase(to)) to = *other;
  // One rename replaces the old backup, so a missing data file leaves it in place.
  return files.Rename(from, to);
}

}  // namespace korveda
