// The rows of a CSV export read into a table, by the header's column names.
#include <vector>

#include "cli/export.h"
#include "cli/import_fields.h"
#include "cli/table.h"
#include "table/amount.h"

namespace korveda::cli {

namespace {

struct ParsedField {
  std::string text;
  int line;
};

struct CsvRecord {
  int line = 0;
  /// The fields kept; `count` counts them all.
  std::vector<ParsedField> fields;
  std::size_t count = 0;
  /// The first field past those kept that is not empty or blanks (its
  /// column), 0 for none.
  std::size_t stray = 0;
};

// One record at a time, so that what an input costs is one record and the
// rows taken so far, however many fields or lines it holds.
class CsvReader {
 public:
  CsvReader(std::string_view bytes, char separator) : bytes_(bytes), separator_(separator) {
    // A spreadsheet's byte order mark is no part of the first heading.
    if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") bytes_.remove_prefix(3);
  }

  /// The next record with at most `keep` of its fields kept; false at the
  /// end of the input, and after a refusal in `error`.
  bool Next(CsvRecord& record, std::size_t keep, std::string& error) {
    while (pos_ < bytes_.size() && (bytes_[pos_] == '\n' || bytes_.substr(pos_, 2) == "\r\n")) {
      // An empty line holds no record.
      pos_ += bytes_[pos_] == '\n' ? 1 : 2;
      ++line_;
    }
    if (pos_ >= bytes_.size()) return false;
    record.line = line_;
    record.fields.clear();
    record.count = 0;
    record.stray = 0;
    for (;;) {
      ParsedField field{{}, line_};
      if (!Field(field, record.count + 1, error)) return false;
      ++record.count;
      if (record.fields.size() < keep) {
        record.fields.push_back(std::move(field));
      } else if (record.stray == 0 && !Trimmed(field.text).empty()) {
        record.stray = record.count;
      }
      if (pos_ < bytes_.size() && bytes_[pos_] == separator_) {
        ++pos_;
        continue;
      }
      // The record ends at its line end or at the end of the input.
      if (pos_ < bytes_.size()) pos_ += bytes_[pos_] == '\n' ? 1 : 2;
      ++line_;
      return true;
    }
  }

 private:
  bool AtFieldEnd() const {
    return pos_ >= bytes_.size() || bytes_[pos_] == separator_ || bytes_[pos_] == '\n' ||
           bytes_.substr(pos_, 2) == "\r\n";
  }
  std::string Where(int line, std::size_t column) const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }

  bool Field(ParsedField& field, std::size_t column, std::string& error) {
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
      const int opened = line_;
      ++pos_;
      for (;;) {
        if (pos_ >= bytes_.size()) {
          error = Where(opened, column) + ": a quoted field that never ends";
          return false;
        }
        const char c = bytes_[pos_++];
        if (c == '"') {
          if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
            field.text += '"';
            ++pos_;
            continue;
          }
          break;
        }
        if (c == '\n') ++line_;
        field.text += c;
      }
      if (!AtFieldEnd()) {
        error = Where(line_, column) + ": text after the closing quote of a field";
        return false;
      }
      return true;
    }
    while (!AtFieldEnd()) {
      if (bytes_[pos_] == '"') {
        error = Where(line_, column) + ": a quote inside a field that does not start with one";
        return false;
      }
      field.text += bytes_[pos_++];
    }
    return true;
  }

  std::string_view bytes_;
  char separator_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Which column each field of a row goes to, by the header's names; the empty
// names after the last one (a spreadsheet's unused columns) go nowhere.
bool ColumnsOfHeader(const CsvRecord& header, const std::vector<Column>& columns,
                     std::vector<const Column*>& field_column, std::string& error) {
  field_column.clear();
  std::size_t named = header.fields.size();
  // A name after them makes an empty one a column without a name, as anywhere else.
  if (header.stray == 0)
    while (named > 0 && Trimmed(header.fields[named - 1].text).empty()) --named;
  for (std::size_t f = 0; f < named; ++f) {
    const std::string name = Trimmed(header.fields[f].text);
    const std::string where = "line " + std::to_string(header.fields[f].line) + ", column " + std::to_string(f + 1);
    const Column* found = nullptr;
    // Today's keys or the screen headings, in any case: older exports name the columns by their headings.
    for (const Column& column : columns)
      if (NamesColumn(column, name)) found = &column;
    if (!found) {
      error = where + ": unknown column " + Quoted(name) + " (the columns are " + ColumnNames(columns) + ")";
      return false;
    }
    for (const Column* seen : field_column)
      if (seen == found) {
        error = where + ": column " + Quoted(name) + " a second time";
        return false;
      }
    field_column.push_back(found);
  }
  for (const Column& column : columns) {
    bool present = false;
    for (const Column* seen : field_column) present = present || seen == &column;
    if (!present) {
      error = "line " + std::to_string(header.line) + ": no column " + Quoted(column.key);
      return false;
    }
  }
  return true;
}

bool WhollyEmpty(const CsvRecord& record) {
  if (record.stray != 0) return false;
  for (const ParsedField& field : record.fields)
    if (!Trimmed(field.text).empty()) return false;
  return true;
}

}  // namespace

std::optional<char> CsvSeparator(std::string_view name) {
  if (name == "," || name == ";" || name == "\t") return name[0];
  if (name == "tab") return '\t';
  return std::nullopt;
}

bool ImportCsv(const AppProfile& profile, std::string_view bytes, const ImportSettings& settings,
               FileContents& contents, std::string& error) {
  contents = FileContents{};
  error.clear();
  const std::vector<Column> columns = TableColumns(profile);
  // One field more than the table has columns is enough to show what is wrong with the header.
  const std::size_t header_keep = columns.size() + 1;
  CsvReader reader(bytes, settings.separator.value_or(','));
  CsvRecord header;
  if (!reader.Next(header, header_keep, error)) {
    if (error.empty()) error = "line 1: no header row";
    return false;
  }
  std::vector<const Column*> field_column;
  // A spreadsheet set for a decimal comma writes semicolons: a header that
  // names the columns only when split at them says so.
  if (!ColumnsOfHeader(header, columns, field_column, error)) {
    std::string unused;
    CsvReader semicolons(bytes, ';');
    CsvRecord split;
    if (settings.separator || !semicolons.Next(split, header_keep, unused) ||
        !ColumnsOfHeader(split, columns, field_column, unused))
      return false;
    error.clear();
    reader = semicolons;
  }
  const std::size_t named = field_column.size();
  // One record as a row of the table.
  const auto take = [&](CsvRecord& record) {
    if (static_cast<int>(contents.rows.size()) >= profile.capacity) {
      error = "line " + std::to_string(record.line) + ": " + RowLimit(profile);
      return false;
    }
    // Empty fields after the named ones are a spreadsheet's unused columns.
    if (record.count < named || record.stray != 0) {
      error = "line " + std::to_string(record.line) + ": " + std::to_string(record.count) +
              " fields where the header has " + std::to_string(named);
      return false;
    }
    Row row = PlaceholderRow(profile);
    for (std::size_t f = 0; f < record.fields.size(); ++f) {
      const Column& column = *field_column[f];
      std::string text = std::move(record.fields[f].text);
      const std::string where = "line " + std::to_string(record.fields[f].line) + ", column " + std::to_string(f + 1) +
                                " (" + column.key + ")";
      if (column.kind == Column::Kind::Amount) {
        // An empty amount is none: 0, as a new row holds.
        const auto amount = Trimmed(text).empty() ? std::optional<Amount>(0) : ParseGroupedDecimal(Trimmed(text));
        if (!amount) {
          error = where + ": " + Quoted(text) + " is not a number";
          return false;
        }
        row.amount[column.index] = *amount;
        continue;
      }
      // An empty field is the never-entered mark.
      std::optional<std::string> plain;
      if (!text.empty()) {
        // The quote the export put in front of a text a spreadsheet would run.
        if (text[0] == '\'' && StartsAsFormula(text)) text.erase(0, 1);
        if (!Fit(text, column.width, settings.cut, where, error)) return false;
        plain = std::move(text);
      }
      (column.kind == Column::Kind::Text ? row.text : row.grid)[column.index] = HeldValue(plain, column.width);
    }
    contents.rows.push_back(std::move(row));
    return true;
  };
  // Wholly empty records are rows only where a row follows them: a sheet
  // ends with a few. Those held wait, no more than the table could take.
  std::vector<CsvRecord> held;
  int first_beyond = 0;
  CsvRecord record;
  while (reader.Next(record, named, error)) {
    if (WhollyEmpty(record)) {
      if (contents.rows.size() + held.size() < static_cast<std::size_t>(profile.capacity)) {
        held.push_back(std::move(record));
      } else if (first_beyond == 0) {
        first_beyond = record.line;
      }
      continue;
    }
    for (CsvRecord& empty : held)
      if (!take(empty)) return false;
    held.clear();
    if (first_beyond != 0) {
      error = "line " + std::to_string(first_beyond) + ": " + RowLimit(profile);
      return false;
    }
    if (!take(record)) return false;
  }
  if (!error.empty()) return false;
  contents.row_count = static_cast<int>(contents.rows.size());
  contents.date = settings.today;
  contents.key_texts.assign(static_cast<std::size_t>(profile.key_texts.count),
                            std::string(profile.key_texts.placeholder));
  return HeaderValues(settings, settings.default_reference, "", contents, error);
}

}  // namespace korveda::cli
