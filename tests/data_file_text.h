// The bytes of a data file built from its parts, for tests that put a file
// in place before the program loads it or compare what it saved.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "table/data_file.h"
#include "text.h"

namespace korveda::testing {

/// A data file's lines: the file reference line as written, the row count
/// right-aligned in three, each row's fields a line each, the description,
/// the update date's day, month and year, then what follows the date
/// (SCHEDULE's key texts).
struct DataFileText {
  DataFileText(std::string reference, std::vector<std::vector<std::string>> rows, std::string description,
               std::vector<std::string> date = {"22", "12", "2026"}, std::vector<std::string> after_date = {})
      : reference(std::move(reference)),
        rows(std::move(rows)),
        description(std::move(description)),
        date(std::move(date)),
        after_date(std::move(after_date)) {}

  std::string reference;
  std::vector<std::vector<std::string>> rows;
  std::string description;
  std::vector<std::string> date;
  std::vector<std::string> after_date;
  /// Written in place of the row count when set.
  std::optional<std::string> count_line;

  std::string Bytes() const {
    std::vector<std::string> lines{reference, count_line.value_or(Right(std::to_string(rows.size()), 3))};
    for (const std::vector<std::string>& row : rows) lines.insert(lines.end(), row.begin(), row.end());
    lines.push_back(description);
    lines.insert(lines.end(), date.begin(), date.end());
    lines.insert(lines.end(), after_date.begin(), after_date.end());
    return JoinLines(lines);
  }
};

/// A table of `rows` rows whose fields come from the functions (row 1 up,
/// index in the row), each text cut to its field's width; the slots past
/// `rows` hold placeholders, as the program keeps them.
inline DataSet TableOf(const TableSchema& profile, int rows, const std::function<std::string(int, std::size_t)>& text,
                       const std::function<double(int, std::size_t)>& amount,
                       const std::function<std::string(int, std::size_t)>& cell) {
  DataSet data;
  data.update_date = {2025, 6, 7};
  data.row_count = rows;
  data.rows.assign(static_cast<std::size_t>(profile.capacity) + 1, PlaceholderRow(profile));
  for (int r = 1; r <= rows; ++r) {
    Row& row = data.rows[static_cast<std::size_t>(r)];
    for (std::size_t f = 0; f < row.text.size(); ++f)
      row.text[f] = utf8::Take(text(r, f), static_cast<std::size_t>(profile.text_widths[f]));
    for (std::size_t a = 0; a < row.amount.size(); ++a) row.amount[a] = amount(r, a);
    for (std::size_t c = 0; c < row.grid.size(); ++c) row.grid[c] = cell(r, c);
  }
  return data;
}

}  // namespace korveda::testing
