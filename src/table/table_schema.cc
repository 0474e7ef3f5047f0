/*
 * Splits one column list into the lists that index a row's texts and describe its amounts and
 * grid.
 */
#include "table/table_schema.h"

#include <algorithm>

namespace korveda {

void TableSchema::SetColumns(std::vector<Column> list) {
  columns = std::move(list);
  text_widths.clear();
  amount_count = 0;
  column_keys.clear();
  headings.clear();
  sort_columns.clear();
  sort_key_width = 0;
  for (const Column& column : columns) {
    if (column.kind == ColumnKind::Cell) {
      cell_width = column.width;
      // The grid gets no key, heading or text field of its own.
      continue;
    }
    column_keys.push_back(column.key);
    headings.push_back(column.heading);
    if (column.kind == ColumnKind::Amount) {
      ++amount_count;
      continue;
    }
    if (column.sort_letter != 0) {
      // Read before the width is pushed below, the size is this column's own index among the
      // texts: 2 after two texts.
      sort_columns.push_back({column.sort_letter, text_widths.size()});
      sort_key_width = std::max(sort_key_width, column.width);
    }
    text_widths.push_back(column.width);
  }
}

}  // namespace korveda
