/*
 * Derives a table's columns from its application's profile and converts single fields between the
 * held form, padded with spaces, and plain values. TableColumns sets each column's kind and index,
 * which FieldText then uses to find the value in a Row. PlainValue strips the padding and turns
 * the never-entered mark into nullopt; HeldValue goes the other way.
 */
#include "cli/table.h"

#include "console/utf8.h"
#include "framework/amount.h"
#include "framework/file_system.h"

namespace korveda::cli {

// Removes spaces only, not tabs. The early return matters: substr would throw if first were npos.
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::vector<Column> TableColumns(const AppProfile& profile) {
  std::vector<Column> columns;
  const std::vector<std::string_view>& keys = profile.column_keys;
  std::size_t n = 0;
  // n runs on across texts and amounts, since keys and headings are one list for both, while index
  // restarts for each kind. After two texts, the first amount has n 2 and index 0.
  auto add = [&](Column::Kind kind, std::size_t index, int width) {
    const std::string heading = n < profile.headings.size() ? Trimmed(profile.headings[n]) : std::string();
    const std::string key = n < keys.size() ? std::string(keys[n]) : heading;
    columns.push_back({key, heading, kind, index, width});
    ++n;
  };
  for (std::size_t i = 0; i < profile.text_widths.size(); ++i) add(Column::Kind::Text, i, profile.text_widths[i]);
  for (std::size_t i = 0; i < static_cast<std::size_t>(profile.amount_count); ++i) add(Column::Kind::Amount, i, 0);
  // SCHEDULE's % complete is a text of digits.
  for (Column& column : columns) column.numeric = column.key == "percent";
  // Label 'B' gives the key "b" and the heading "B"; a cell beyond the labels gets '?' for both.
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
      return row.text[column.index];
    case Column::Kind::Amount:
      return FormatAmount(row.amount[column.index], 0);
    case Column::Kind::Cell:
      return row.grid[column.index];
  }
  return {};
}

// Leading spaces are kept. The mark is compared after the padding is gone, so a padded mark still
// counts as never entered.
std::optional<std::string> PlainValue(std::string_view held) {
  const std::size_t last = held.find_last_not_of(' ');
  const std::string_view plain = last == std::string_view::npos ? std::string_view() : held.substr(0, last + 1);
  if (plain == kEmptyField) return std::nullopt;
  return std::string(plain);
}

std::string HeldValue(const std::optional<std::string>& plain, int width) {
  return utf8::PadTo(plain ? *plain : std::string(kEmptyField), static_cast<std::size_t>(width));
}

// Unlike HeldValue, a missing key becomes the profile's own placeholder, returned without padding.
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
