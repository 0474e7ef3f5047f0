#include "cli/table.h"

#include "apps/budget/amount.h"
#include "apps/schedule/schedule.h"

namespace korveda::cli {

namespace {

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

std::vector<Column> TableColumns(const AppProfile& profile) {
  std::vector<Column> columns;
  std::size_t heading = 0;
  auto name = [&]() {
    return heading < profile.headings.size() ? Trimmed(profile.headings[heading++]) : std::string();
  };
  for (std::size_t i = 0; i < profile.text_widths.size(); ++i)
    columns.push_back({name(), Column::Kind::Text, i, profile.text_widths[i]});
  for (std::size_t i = 0; i < static_cast<std::size_t>(profile.amount_count); ++i)
    columns.push_back({name(), Column::Kind::Amount, i, 0});
  for (std::size_t i = 0; i < static_cast<std::size_t>(profile.cell_count); ++i)
    columns.push_back(
        {std::string(1, schedule::ColumnLabel(static_cast<int>(i) + 1)), Column::Kind::Cell, i, schedule::kCellWidth});
  return columns;
}

std::string FieldText(const Row& row, const Column& column) {
  switch (column.kind) {
    case Column::Kind::Text:
      return row.text[column.index];
    case Column::Kind::Amount:
      return FormatAmount(row.amount[column.index], 0);
    case Column::Kind::Cell:
      return row.cell[column.index];
  }
  return {};
}

std::string ColumnNames(const std::vector<Column>& columns) {
  std::string out;
  for (const Column& column : columns) out += (out.empty() ? "" : ", ") + column.name;
  return out;
}

}  // namespace korveda::cli
