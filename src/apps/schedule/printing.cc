// The print menu: the shown half of the grid, or all of it in condensed print,
// as one continuous listing with the key under it.
#include "apps/schedule/schedule.h"

namespace korveda::schedule {

namespace {

// Printer control codes for condensed print on and off.
constexpr std::string_view kCondensedOn = "\x0f";
constexpr std::string_view kCondensedOff = "\x12";

enum class PrintMode { This, Full };

void PrintSchedule(Application& app, PrintMode mode) {
  if (mode == PrintMode::Full) {
    // The codes switch a printer on a raw queue; a page printer is told by the job's options.
    app.MarkPrintCondensed();
    app.PrintLine(kCondensedOn);
  }
  Console& console = app.console();
  app.SetWindow(kMenuArea);
  console.ClearWindow();
  console.WriteText("Printing data... ");
  app.PrintHeader();
  const int first = mode == PrintMode::Full ? 1 : FirstShownColumn(app.data());
  const int last = mode == PrintMode::Full ? kColumns : first + kHalfColumns - 1;
  DataSet& data = app.data();
  // Row 1 is printed even when the table has no rows; the counter ends one past the last row.
  data.current_row = 1;
  do {
    const int r = data.current_row;
    app.PadRow(r);
    app.PrintLine(Application::RowNumber(r) + FieldsText(app.row(r)) + CellsText(app.row(r), first, last));
    ++data.current_row;
  } while (data.current_row <= data.row_count && data.current_row <= kCapacity);
  app.PrintLine();
  app.PrintLine();
  app.PrintLine("KEY:");
  for (int i = 1; i <= 4; ++i) app.PrintLine(KeyLine(data, i));
  if (mode == PrintMode::Full) app.PrintLine(kCondensedOff);
}

}  // namespace

// Every key but M ends the page, also one that printed nothing (the profile's print_end).
const Menu kPrintMenu{"PRINT MENU",
                      {"T)his", "F)ull", "M)enu"},
                      {{'T', [](Application& a) { PrintSchedule(a, PrintMode::This); }},
                       {'F', [](Application& a) { PrintSchedule(a, PrintMode::Full); }},
                       {'M', [](Application& a) { a.GoToFirstPage(); }}}};

}  // namespace korveda::schedule
