// One table's part of the report page: its title, reference, description
// and date, then its rows as its application shows them best to a reader.
#pragma once

#include <string>

#include "framework/profile.h"
#include "table/data_file.h"

namespace korveda::cli {

struct ReportedTable {
  const AppProfile* profile = nullptr;
  /// The data file's name in the directory.
  std::string file;
  FileContents contents;
};

/// The date as the tables hold and print it: day/month/year without leading zeros.
std::string HeldDate(const Date& date);

/// The date as <time> with its ISO 8601 form, and the held form after it.
std::string DateHtml(const Date& date);

/// A few words on what the table holds, for the page's list of tables
/// ("3 open, 2 done", "12 rows").
std::string TableSummary(const ReportedTable& table);

/// The table's <section class="table">, `id` its anchor.
std::string TableSection(const ReportedTable& table, const std::string& id);

}  // namespace korveda::cli
