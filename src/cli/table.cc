/*
 * Turns a profile's screen columns into one flat column list, and converts values between the
 * padded form a row holds and the plain form a user means. TableColumns gives each column an index
 * into one of a row's three vectors, and FieldText reads a row through it. PlainValue strips the
 * padding for output; HeldValue and HeldKey put it back for storing.
 */
#include "cli/table.h"

#include "base/utf8.h"
#include "files/file_system.h"
#include "table/amount.h"

namespace korveda::cli {

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // A length, not an end position: "  ab " has first 2 and last 3, so 3 - 2 + 1 = 2 characters are
  // kept.
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Texts and amounts are counted apart, since a row holds them in separate vectors: text, amount,
// text get the indices 0, 0, 1.
std::vector<Column> TableColumns(const AppProfile& profile) {
  std::vector<Column> columns;
  std::size_t texts = 0;
  std::size_t amounts = 0;
  for (const korveda::Column& column : profile.columns) {
    // The grid's columns come from cell_count below, after the others; TableText relies on cells
    // being last.
    if (column.kind == ColumnKind::Cell) continue;
    const std::string heading = Trimmed(column.heading);
    const std::string key = column.key.empty() ? heading : std::string(column.key);
    if (column.kind == ColumnKind::Amount) {
      columns.push_back({key, heading, Column::Kind::Amount, amounts++, 0});
      continue;
    }
    columns.push_back({key, heading, Column::Kind::Text, texts++, column.width});
    // SCHEDULE's % complete is a text of digits.
    columns.back().numeric = column.kind == ColumnKind::Percent;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(profile.cell_count); ++i) {
    const char label = i < profile.cell_labels.size() ? profile.cell_labels[i] : '?';
    const char lower = label >= 'A' && label <= 'Z' ? static_cast<char>(label - 'A' + 'a') : label;
    columns.push_back({std::string(1, lower), std::string(1, label), Column::Kind::Cell, i, profile.cell_width});
  }
  return columns;
}

const std::string& ColumnName(const Column& column, bool headings) { return headings ? column.heading : column.key; }

bool NamesColumn(const Column& column, std::string_view name) {
  return SameIgnoringCase(name, column.key) || SameIgnoringCase(name, column.heading);
}

std::string FieldText(const Row& row, const Column& column) {
  switch (column.kind) {
    case Column::Kind::Text:
      // The index is not checked here, so the row must have the shape of the profile the columns
      // were made from.
      return row.text[column.index];
    case Column::Kind::Amount:
      return FormatAmount(row.amount[column.index], 0);
    case Column::Kind::Cell:
      return row.grid[column.index];
  }
  return {};
}

std::optional<std::string> PlainValue(std::string_view held) {
  const std::size_t last = held.find_last_not_of(' ');
  const std::string_view plain = last == std::string_view::npos ? std::string_view() : held.substr(0, last + 1);
  // Compared after the padding is gone, so that the mark is recognised in a field of whatever
  // width.
  if (plain == kEmptyField) return std::nullopt;
  return std::string(plain);
}

std::string HeldValue(const std::optional<std::string>& plain, int width) {
  return utf8::PadTo(plain ? *plain : std::string(kEmptyField), static_cast<std::size_t>(width));
}

std::string HeldKey(const AppProfile& profile, const std::optional<std::string>& plain) {
  if (!plain) return std::string(profile.key_texts.placeholder);
  return utf8::PadTo(*plain, static_cast<std::size_t>(profile.key_texts.width));
}

std::string ColumnNames(const std::vector<Column>& columns) {
  std::string out;
  for (const Column& column : columns) out += (out.empty() ? "" : ", ") + column.key;
  return out;
}

}  // namespace korveda::cli
