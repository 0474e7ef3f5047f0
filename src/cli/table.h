// A table's columns as an export names them, and its values as a user means
// them: the padding the screens add taken away, the never-entered mark as no
// value, and back again for an import.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/profile.h"
#include "table/dataset.h"

namespace korveda::cli {

struct Column {
  enum class Kind { Text, Amount, Cell };
  /// The short lower-case name exports use ("ref", "task", "a" ...).
  std::string key;
  /// The screen's column heading without its padding (SCHEDULE's grid: the column letter).
  std::string heading;
  Kind kind;
  /// Index among the row's texts, amounts or cells.
  std::size_t index;
  /// Greatest width in characters (texts and cells).
  int width;
  /// A text that holds a number (SCHEDULE's %): exported as a number when it is one.
  bool numeric = false;
};

std::vector<Column> TableColumns(const AppProfile& profile);

/// The text without the blanks around it.
std::string Trimmed(std::string_view text);

/// The name an export writes for the column: its key, or with `headings` the screen heading.
const std::string& ColumnName(const Column& column, bool headings);

/// True when the name is the column's key or its heading, ignoring the case of ASCII letters.
bool NamesColumn(const Column& column, std::string_view name);

/// The field as a text: texts and cells as held, amounts as the whole numbers the data file holds.
std::string FieldText(const Row& row, const Column& column);

/// A text or cell as a user means it: trailing blanks taken away, and nothing
/// for the never-entered mark.
std::optional<std::string> PlainValue(std::string_view held);

/// The text a table holds for a plain value of a field `width` wide: padded
/// as the screens pad it, the never-entered mark for nothing.
std::string HeldValue(const std::optional<std::string>& plain, int width);

/// A SCHEDULE key text held for a plain value: padded, its own placeholder for nothing.
std::string HeldKey(const AppProfile& profile, const std::optional<std::string>& plain);

/// The keys of the columns joined by ", ", for messages.
std::string ColumnNames(const std::vector<Column>& columns);

}  // namespace korveda::cli
