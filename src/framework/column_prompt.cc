// The entry prompts that come from a schema's columns.
#include "framework/profile.h"
#include "table/amount.h"
#include "table/dataset.h"

namespace korveda {

FieldPrompt ColumnPrompt(const std::vector<Column>& columns, std::size_t index) {
  const Column& column = columns[index];
  // A column's field is its place among the columns of its kind.
  std::size_t field = 0;
  for (std::size_t c = 0; c < index; ++c)
    if (columns[c].IsText() == column.IsText() && columns[c].kind != ColumnKind::Cell) ++field;
  const auto length = static_cast<std::size_t>(column.EntryWidth());
  if (column.kind == ColumnKind::Amount)
    return {{column.prompt, length, ","}, std::nullopt, [field](Row& row, const std::string& entry) {
              row.amount[field] = ParseAmount(entry);
            }};
  return {{column.prompt, length}, field, {}};
}

}  // namespace korveda
