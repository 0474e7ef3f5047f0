// The grid's own changes to a SCHEDULE table: rows and columns inserted and
// deleted with their cells, and the grid's dots shown or hidden.
#include "apps/schedule/schedule.h"
#include "base/utf8.h"

namespace korveda::schedule {

namespace {

Row PaddedCells(Row row) {
  for (std::string& cell : row.grid) cell = utf8::PadTo(cell, kCellWidth);
  return row;
}

}  // namespace

void InsertRowAt(Table& table, int at) {
  DataSet& data = table.data();
  if (data.row_count >= kCapacity) return;
  ++data.row_count;
  for (int r = data.row_count; r > at; --r) table.row(r) = PaddedCells(table.row(r - 1));
  table.row(at) = PlaceholderRow(table.profile());
}

void InsertColumnAt(Table& table, int at) {
  for (int r = 1; r <= table.data().row_count; ++r) {
    auto& cells = table.row(r).grid;
    for (int c = kColumns; c > at; --c)
      cells[static_cast<std::size_t>(c - 1)] = utf8::PadTo(cells[static_cast<std::size_t>(c - 2)], kCellWidth);
    cells[static_cast<std::size_t>(at - 1)] = kDottedCell;
  }
}

void DeleteColumnAt(Table& table, int at) {
  for (int r = 1; r <= table.data().row_count; ++r) {
    auto& cells = table.row(r).grid;
    for (int c = at; c < kColumns; ++c)
      cells[static_cast<std::size_t>(c - 1)] = utf8::PadTo(cells[static_cast<std::size_t>(c)], kCellWidth);
    cells[kColumns - 1] = kDottedCell;
  }
}

void ToggleGrid(Table& table) {
  for (int r = 1; r <= kCapacity; ++r) {
    for (std::string& cell : table.row(r).grid) {
      if (cell == kDottedCell) {
        cell = kBlankCell;
      } else if (cell == kBlankCell) {
        cell = kDottedCell;
      }
    }
  }
  // A later save writes the grid in its new form.
  table.MarkChanged();
}

}  // namespace korveda::schedule
