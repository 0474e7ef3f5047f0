// What one application's table is, with no screen: its columns, its data
// file's format and the hooks that make a row's text and a print-out. The
// table, its store, the print-out and the command line read it; the screens'
// profile (framework/profile.h) is built on it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korveda {

class LineReader;
class PrintOut;
class Table;
struct DataSet;
struct Row;

/// What a column holds.
enum class ColumnKind {
  /// A text field of the row.
  Text,
  /// A money amount of the row.
  Amount,
  /// A text field of digits (SCHEDULE's % complete), a number to the command line.
  Percent,
  /// The row's grid of cells (SCHEDULE): one column for all of them.
  Cell,
};

/// One column of a table: everything the screens, the data file, the paper
/// and the command line need to know of it.
struct Column {
  /// The short lower-case name the command line uses: stable whatever the heading says.
  std::string_view key = {};
  /// The column heading as the page shows it, padded to the column.
  std::string_view heading = {};
  /// A text's width in characters; an amount's entry length; a grid cell's width.
  int width = 0;
  /// The label of its entry prompt ("Enter Goods: [").
  std::string_view prompt = {};
  ColumnKind kind = ColumnKind::Text;
  /// The entry's length where it is not the width (DECISION's Y/. takes one character).
  int entry_width = 0;
  /// The sort menu's letter of a text column; 0 where the table does not sort on it.
  char sort_letter = 0;

  bool IsText() const { return kind == ColumnKind::Text || kind == ColumnKind::Percent; }
  int EntryWidth() const { return entry_width > 0 ? entry_width : width; }
};

/// A sort column: the menu letter and the text field it keys on.
struct SortColumn {
  char key;
  std::size_t field;
};

/// SCHEDULE's key: a fixed number of legend texts of one width, kept after the date.
struct KeyTexts {
  int count = 0;
  int width = 0;
  std::string_view placeholder;
};

/// What a print menu's key asks for.
enum class PrintChoice {
  /// The table (SCHEDULE: the half of the grid on the page).
  ThisTable,
  /// SCHEDULE's whole grid in condensed print.
  FullGrid,
  /// Any key of the print menu but M)enu that names no print-out: its closing lines alone.
  ClosingLinesOnly,
};

/// The grid cells a row's line shows from (SCHEDULE's page shows one half
/// of its grid at a time); the rest of the line is the same for every view.
struct CellView {
  int first_cell = 1;
};

/// One of the totals an application shows beside its page and prints after its rows.
struct ColumnTotal {
  std::string_view label;
  double amount = 0;
};

struct TableSchema {
  std::string_view title;
  std::string_view data_extension;
  std::string_view backup_extension;

  /// The columns in screen, file and paper order: the texts, then the
  /// amounts, then the grid. Set through SetColumns, which derives the lists below.
  std::vector<Column> columns;
  /// Derived from the columns: the widths of the row's text fields, the
  /// number of amounts, the command line's keys of the texts and amounts,
  /// the headings and the text columns the table sorts on.
  std::vector<int> text_widths;
  int amount_count = 0;
  std::vector<std::string_view> column_keys;
  std::vector<std::string_view> headings;
  std::vector<SortColumn> sort_columns;
  /// The columns, and the lists that come from them.
  void SetColumns(std::vector<Column> list);

  /// Grid cells a row holds beside its texts (the Cell column's width is a cell's).
  int cell_count = 0;
  std::string_view cell_placeholder = ". ";
  int cell_width = 0;
  /// The grid cells one view shows from its first (SCHEDULE's page: half the
  /// grid); 0 where a view shows all of them.
  int shown_cells = 0;
  /// The label of each grid column in order ("A" to "Z", "0" to "9").
  std::string_view cell_labels;
  int capacity = 0;
  /// The width of a sort key: the widest text the table sorts on.
  int sort_key_width = 0;
  KeyTexts key_texts;
  /// The title line of a print-out is the title; these open the file line.
  std::string_view print_ref_label = "FILE REF: ";
  std::string_view print_updated_label = "Updated... ";
  /// Number of headings that make up the column heading line.
  int column_headings = 0;

  // Hooks; each defaults to the table's own.
  /// The header and rows of a print-out (the default: every row, the header
  /// again on a new page after each 50).
  std::function<void(PrintOut&, const Table&, PrintChoice, CellView)> print_rows;
  /// The closing lines of every print-out, also one that printed no rows
  /// (the default: the form feed that ends it).
  std::function<void(PrintOut&, const Table&)> print_end;
  /// The text of a row line after its number and blank, as on screen and
  /// paper, of the row with the fields the view shows padded.
  std::function<std::string(const Row&, const DataSet&, CellView)> row_text;
  /// The totals of the amount columns, for the command line (none by default).
  std::function<std::vector<ColumnTotal>(const DataSet&)> column_totals;
  /// The row's amounts as data-file lines after its texts and grid, and reading them back.
  std::function<void(const Row&, std::string& out)> write_amounts;
  std::function<bool(LineReader&, Row&)> read_amounts;
};

}  // namespace korveda
