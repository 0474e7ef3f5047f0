// A print-out: the bytes one print menu choice puts on paper, made from the
// profile, the table and the choice alone, for the print menu and the
// command line alike; and its hand-over to the printer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "printing/printer.h"
#include "table/table.h"
#include "table/table_schema.h"

namespace korveda {

/// Rows on one printed page, under the page's header.
inline constexpr int kPrintPageRows = 50;

class PrintOut {
 public:
  /// The text and a line end (CR LF). A control character in the text (C0,
  /// DEL, C1, also as a stray byte) goes on paper as '?': a field's bytes
  /// never drive the printer.
  void Line(std::string_view text = {});
  /// A line of the print-out's own printer codes (condensed print on or
  /// off), as they are, and a line end.
  void CodeLine(std::string_view codes);
  /// A form feed and a line end: the next page.
  void PageBreak() { CodeLine("\f"); }
  /// The page header: the title, the file line, the column headings.
  void Header(const Table& table);
  /// The form feed that ends a print-out. The last line before it ends with
  /// a carriage return alone, and no line end follows it: a page printer's
  /// filter goes to a new sheet at a line feed after a full one, and the form
  /// feed would then eject that sheet empty.
  void ClosingFormFeed();
  /// The job holds lines that only fit the page in condensed print.
  void MarkCondensed() { condensed_ = true; }

  const std::string& bytes() const { return bytes_; }
  bool condensed() const { return condensed_; }

 private:
  std::string bytes_;
  bool condensed_ = false;
};

/// The header's file line: "FILE REF: JOB1    Description    Updated... 7/6/2025"
/// with the profile's labels.
std::string PrintFileLine(const TableSchema& profile, std::string_view file_ref, std::string_view description,
                          const Date& updated);

/// Pads in place what the choice puts on paper: the rows printed, their texts
/// and the grid cells printed (all of them for the full grid). The print
/// menu does this, so a save after a print writes those rows padded.
void PadPrinted(Table& table, PrintChoice choice, CellView view = {});

/// What the choice prints of the table: its rows with the grid as the view
/// shows it, and the profile's closing lines. The rows go on paper padded
/// whether or not they are padded in the table.
PrintOut MakePrintOut(const Table& table, PrintChoice choice, CellView view = {});

/// The header, then every row from 1 to RowCount (row 1 also when the table
/// has none), a new page with the header again after every kPrintPageRows
/// but the last row unless the profile has closing lines: the pages of a
/// print-out unless the profile prints its own.
void PrintRows(PrintOut& out, const Table& table, CellView view = {});

/// The spooler's description of the job: "KORVEDA DECISION JOB1".
PrintJob PrintJobFor(const Table& table, bool condensed);

/// Hands the print-out on as it goes on paper and in the code page asked
/// for; a print-out with nothing to put on paper is not sent. `before_sending`
/// runs just before the bytes go.
PrintOutcome SendPrintOut(Printer& printer, const PrintOut& out, const Table& table,
                          const std::function<void()>& before_sending = {});

}  // namespace korveda
