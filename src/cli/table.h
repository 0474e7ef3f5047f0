// A table's columns as an export names them: the column headings without
// their padding, then (SCHEDULE) the grid columns by their letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/dataset.h"
#include "framework/profile.h"

namespace korveda::cli {

struct Column {
  enum class Kind { Text, Amount, Cell };
  std::string name;
  Kind kind;
  /// Index among the row's texts, amounts or cells.
  std::size_t index;
  /// Greatest width in characters (texts and cells).
  int width;
};

std::vector<Column> TableColumns(const AppProfile& profile);

/// The field as a text: texts and cells as held, amounts as the whole numbers the data file holds.
std::string FieldText(const Row& row, const Column& column);

/// "R", "Ref" ...: the names joined by ", ", for messages.
std::string ColumnNames(const std::vector<Column>& columns);

}  // namespace korveda::cli
