// The bytes of a data file built from its parts, for tests that put a file
// in place before the program loads it or compare what it saved.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace korveda::testing
