// Rows and data files of the four applications for the merge tests: a row
// made from a short reference, changed a field at a time.
#pragma once

#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "table/data_file.h"
#include "table/table.h"

namespace korveda::testing {

/// A row whose first text is the reference, the second a text from it, the
/// other texts, amounts and grid cells as fresh rows hold them but one cell.
inline Row RowOf(const AppProfile& profile, const std::string& ref) {
  Row row = PlaceholderRow(profile);
  row.text[0] = ref;
  row.text[1] = "Item " + ref;
  for (double& amount : row.amount) amount = 100;
  if (!row.grid.empty()) row.grid[0] = "XX";
  return row;
}

inline Row WithText(Row row, std::size_t field, const std::string& value) {
  row.text[field] = value;
  return row;
}
inline Row WithAmount(Row row, std::size_t index, double value) {
  row.amount[index] = value;
  return row;
}
inline Row WithCell(Row row, std::size_t index, const std::string& code) {
  row.grid[index] = code;
  return row;
}

/// A table of the rows, its reference, description and date as given.
inline FileContents TableWith(const AppProfile& profile, std::vector<Row> rows,
                              const std::string& description = "Site works", Date date = {2027, 1, 4}) {
  FileContents contents;
  contents.file_ref = "JOB1";
  contents.row_count = static_cast<int>(rows.size());
  contents.rows = std::move(rows);
  contents.description = description;
  contents.date = date;
  if (profile.key_texts.count > 0)
    contents.key_texts.assign(static_cast<std::size_t>(profile.key_texts.count),
                              std::string(profile.key_texts.placeholder));
  return contents;
}

/// The table with every text padded to its width, as a page pads what it shows.
inline FileContents Padded(const AppProfile& profile, FileContents contents) {
  for (Row& row : contents.rows) PadFields(profile, row);
  return contents;
}

/// The data file the program writes for the table.
inline std::string FileOf(const AppProfile& profile, const FileContents& contents) {
  return WriteDataFile(profile, ToDataSet(profile, contents));
}

}  // namespace korveda::testing
