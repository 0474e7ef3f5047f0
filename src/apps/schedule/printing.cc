// SCHEDULE's print-out: the shown half of the grid, or all of it in condensed
// print, as one continuous listing with the key under it.
#include "apps/schedule/schedule.h"

namespace korveda::schedule {

namespace {

// Printer control codes for condensed print on and off.
constexpr std::string_view kCondensedOn = "\x0f";
constexpr std::string_view kCondensedOff = "\x12";

}  // namespace

void PrintSchedule(PrintOut& out, const Table& table, PrintChoice choice, CellView view) {
  const bool full = choice == PrintChoice::FullGrid;
  if (full) {
    // The codes switch a printer on a raw queue; a page printer is told by the job's options.
    out.MarkCondensed();
    out.CodeLine(kCondensedOn);
  }
  out.Header(table);
  const DataSet& data = table.data();
  const int first = full ? 1 : FirstShownColumn(view);
  const int last = full ? kColumns : first + kHalfColumns - 1;
  // Row 1 is printed even when the table has no rows.
  int r = 1;
  do {
    const Row padded = table.PaddedRow(r, first, last);
    out.Line(Table::RowNumber(r) + FieldsText(padded) + CellsText(padded, first, last));
    ++r;
  } while (r <= data.row_count && r <= kCapacity);
  out.Line();
  out.Line();
  out.Line("KEY:");
  for (int i = 1; i <= 4; ++i) out.Line(KeyLine(data, i));
  if (full) out.CodeLine(kCondensedOff);
}

}  // namespace korveda::schedule
