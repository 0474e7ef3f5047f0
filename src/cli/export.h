// export: a table as CSV (the rows) or JSON (everything the data file holds).
#pragma once

#include <string>
#include <string_view>

#include "cli/options.h"
#include "framework/profile.h"
#include "table/data_file.h"

namespace korveda::cli {

/// One CSV field: quoted (quotes doubled) when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view text);

/// True for a text a spreadsheet would run as a formula: one that starts
/// with =, +, -, @, a tab or a carriage return, after any quotes ('). The CSV
/// export puts a quote in front of such a text, and the import takes exactly
/// that quote away again.
bool StartsAsFormula(std::string_view text);

/// A text field of a CSV export: a quote in front where it starts as a formula, then quoted as CsvField.
std::string CsvText(std::string_view text);

struct CsvStyle {
  /// The screen headings in the header row, in place of the short keys.
  bool headings = false;
  /// Lines ended by CR LF, in place of LF.
  bool crlf = false;
};

/// A header row of the column keys, then rows 1 to RowCount: each value
/// plain (PlainValue), the never-entered mark as an empty field.
std::string ExportCsv(const AppProfile& profile, const FileContents& contents, const CsvStyle& style = {});

/// The application, reference, description, updated date (YYYY-MM-DD), the
/// rows as objects keyed by column key (or with `headings` the screen
/// heading), and (SCHEDULE) the key texts. Values are plain: the mark is null,
/// a % of digits a number. JSON holds only UTF-8: a stray byte becomes U+FFFD
/// and is counted in `replaced`.
std::string ExportJson(const AppProfile& profile, const FileContents& contents, int& replaced, bool headings = false);

int RunExport(const Options& options);

}  // namespace korveda::cli
