// One application's table and what can be done to it, with no screen: the
// rows, their padding and their line text, a field's entry, deleting,
// sorting, clearing and taking a data file's contents. The screens and the
// command line work on it alike.
#pragma once

#include <string>
#include <string_view>

#include "base/clock.h"
#include "table/data_file.h"
#include "table/dataset.h"
#include "table/table_schema.h"

namespace korveda {

/// Pads the row's texts, and its grid cells first to last, to their widths
/// as the page shows them; whether it had to.
bool PadFields(const TableSchema& profile, Row& slot, int first_cell = 1, int last_cell = 0);

class Table {
 public:
  /// A table of the profile's capacity, every slot the placeholder row.
  explicit Table(const TableSchema& profile);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const TableSchema& profile() const { return profile_; }
  DataSet& data() { return data_; }
  const DataSet& data() const { return data_; }
  Row& row(int r) { return data_.rows[static_cast<std::size_t>(r)]; }
  const Row& row(int r) const { return data_.rows[static_cast<std::size_t>(r)]; }

  /// Every field as a fresh table has it: reference "None", one row of
  /// placeholders, the date given, no backup made.
  void Clear(const Date& today);
  /// A data file's contents, as a load takes them; the slots above its rows
  /// get the placeholder row, so nothing of an earlier table stays behind.
  void Take(FileContents&& contents);

  /// Pads every text field of the row in place to its width, and the grid
  /// cells first_cell to last_cell to theirs.
  void PadRow(int r, int first_cell = 1, int last_cell = 0);
  /// Pads in place what the view shows of the row: its texts and the grid
  /// cells on the page. The page does this to every row it shows, so a save
  /// after it writes the row padded.
  void PadShown(int r, CellView view = {});
  /// The row as PadRow would leave it, the table unchanged.
  Row PaddedRow(int r, int first_cell = 1, int last_cell = 0) const;
  /// The last grid cell the view shows (0 for a table without a grid).
  int LastShownCell(CellView view) const;
  /// The row number right-aligned in 3 and a blank.
  static std::string RowNumber(int r);
  /// The row's line after its number, as on screen and paper, with the grid's
  /// cells from the view's first: padded in the line whether or not the row
  /// is padded in the table.
  std::string RowText(int r, CellView view = {}) const;

  /// The row prompt took row r: the table reaches at least to it.
  void UseRow(int r);
  /// An entry into a text field of row r, cut to the field's width.
  void EnterText(int r, std::size_t field, std::string_view entry);
  /// Row r goes; the rows above it move down one slot.
  void DeleteRow(int r);
  /// A stable sort of rows 1 to RowCount on one text field.
  void SortOn(std::size_t field, bool ascending);

  /// The table holds work that is not in its data file.
  void MarkChanged();
  /// The table is what its data file holds (just read or written).
  void MarkInFile();
  /// Its data file was moved to the backup: the table is only in memory now,
  /// but unchanged since it was read.
  void MarkOnlyInMemory() { data_.unsaved = true; }
  /// Changed since it was last read or written: unlike DataSet::unsaved, not
  /// set by a backup, after which the unchanged table is still in the file
  /// it was read from (now the backup).
  bool edited() const { return edited_; }

 private:
  // The line of a row whose shown fields are padded.
  std::string TextOf(const Row& padded, CellView view) const;

  const TableSchema& profile_;
  DataSet data_;
  bool edited_ = false;
};

}  // namespace korveda
