// The running application's data: one table of fixed capacity and its header values.
#pragma once

#include <string>
#include <vector>

#include "base/clock.h"
#include "table/table_schema.h"

namespace korveda {

inline constexpr std::string_view kEmptyField = ".";

struct Row {
  std::vector<std::string> text;
  std::vector<double> amount;
  /// SCHEDULE's grid: one code of two characters per column.
  std::vector<std::string> grid;
  bool operator==(const Row&) const = default;
};

/// A row as it stands before anything is entered.
Row PlaceholderRow(const TableSchema& schema);

struct DataSet {
  std::string file_ref;
  std::string description;
  Date update_date;
  int row_count = 1;
  /// Slots 1 to Capacity; slot 0 is the spare slot that holds the row being placed while sorting.
  std::vector<Row> rows;
  std::vector<std::string> sort_keys;
  std::vector<std::string> headings;
  /// The loaded file was moved to its backup: the next save asks no question.
  bool backup_made = false;
  /// SCHEDULE's key: the legend texts kept after the date.
  std::vector<std::string> key_texts;
  /// True while the table holds work that is not in its data file.
  bool unsaved = false;
};

}  // namespace korveda
