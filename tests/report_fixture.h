// Projects for the report's tests: every application with hostile texts and
// 180 rows, a newcomer's four small tables, and what a report must leave out.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "cli/data_files.h"
#include "cli/table.h"
#include "data_file_text.h"
#include "harness.h"
#include "table/data_file.h"

namespace korveda::testing {

// Texts that would run, break the markup, drive a terminal or turn the
// words around them were they not escaped.
inline std::string HostileText(int r, std::size_t f) {
  static const char* const kTexts[] = {"<script>document.title='RAN'</script>",
                                       "<img src=x onerror=\"document.title='RAN'\">",
                                       "A&B \"q\" 'q' &amp; </td></table>",
                                       // A right-to-left override, then a mark.
                                       "\xE2\x80\xAE\x64\x65srever\xE2\x80\x8F mark", "\x01\x1b[2J\x7f bell\a \xc2\x9b",
                                       "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", ".", "", "\xff stray"};
  return "r" + std::to_string(r) + " " + kTexts[(static_cast<std::size_t>(r) + f) % 9];
}

struct ProjectTable {
  const AppProfile* profile;
  std::string file;
  DataSet data;
};

inline ProjectTable HostileTable(const AppProfile& profile, int rows) {
  const bool decision = &profile == &DecisionProfile();
  DataSet data = TableOf(
      profile, rows,
      [&](int r, std::size_t f) {
        if (decision && f == 4) return std::string(r % 3 == 0 ? "Y" : ".");
        if (&profile == &ScheduleProfile() && f == 3) return std::to_string(r * 7 % 101);
        return HostileText(r, f);
      },
      [](int r, std::size_t a) { return (r % 3 == 0 ? -1 : 1) * (r * 100.37 + static_cast<double>(a) * 7.25); },
      [](int r, std::size_t c) {
        const std::size_t start = static_cast<std::size_t>(r) % 24;
        if (c < start || c >= start + 9) return std::string(". ");
        return std::string(c % 5 == 0 ? "<&" : "X ");
      });
  data.file_ref = "BIG";
  data.description = "<script>x</script> & \"D\" \xE2\x80\xAE\x01";
  for (int i = 0; i < profile.key_texts.count; ++i) data.key_texts.push_back(HostileText(i, 0).substr(0, 11));
  return {&profile, "BIG" + std::string(profile.data_extension), std::move(data)};
}

/// Hostile rows, 180 of each application (SCHEDULE: as many as it holds), and a second DECISION table.
inline std::vector<ProjectTable> HostileProject() {
  std::vector<ProjectTable> tables;
  for (const SuiteApp& app : kSuiteApps)
    tables.push_back(HostileTable(app.profile(), std::min(180, app.profile().capacity)));
  ProjectTable second = HostileTable(DecisionProfile(), 3);
  second.file = "JB2.ACT";
  second.data.file_ref = "JB2";
  second.data.description = "Second list";
  second.data.update_date = {2026, 3, 9};
  tables.push_back(std::move(second));
  return tables;
}

/// The README's quick start (one action, done) and one small table each of BUDGET, SCHEDULE and REGISTER.
inline std::vector<ProjectTable> NewcomerProject() {
  std::vector<ProjectTable> tables;
  auto add = [&](const AppProfile& profile, int rows, const std::vector<std::vector<std::string>>& texts) {
    DataSet data = TableOf(
        profile, rows, [&](int r, std::size_t f) { return texts[static_cast<std::size_t>(r - 1)][f]; },
        [](int r, std::size_t a) { return 1000.0 * r + 250.0 * static_cast<double>(a); },
        [](int r, std::size_t c) { return std::string(c >= 3u * r && c < 3u * r + 6 ? "X " : ". "); });
    data.file_ref = "JOB1";
    data.description = "Site works";
    for (int i = 0; i < profile.key_texts.count; ++i) data.key_texts.push_back(i == 0 ? "X Work     " : ".          ");
    tables.push_back({&profile, "JOB1" + std::string(profile.data_extension), std::move(data)});
  };
  add(DecisionProfile(), 1, {{"A1", "Order site survey", "PM", "JB", "Y", "31/01/27"}});
  add(BudgetProfile(), 3,
      {{"R1", "Concrete", "Hanson", "O-101"}, {"R2", "Rebar", "SteelCo", "O-102"}, {"R3", "Formwork", "Acrow", "."}});
  add(ScheduleProfile(), 3,
      {{"1", "Clearance", "JB", "100"}, {"2", "Excavation", "PM", "60"}, {"3", "Foundations", "JB", "0"}});
  add(RegisterProfile(), 2,
      {{"1", "A-100", "B", "General arrangement", "12/01/27", "Client"},
       {"2", "S-201", "A", "Foundation plan", "14/01/27", "Contractor"}});
  return tables;
}

inline void PutProject(const ScratchDir& dir, const std::vector<ProjectTable>& tables) {
  for (const ProjectTable& table : tables) dir.Put(table.file, WriteDataFile(*table.profile, table.data));
}

/// The text a reader sees for a field of the fixture: padding and the never-entered mark left out, control characters
/// escaped.
inline std::string Shown(const Row& row, const cli::Column& column) {
  const std::string field = cli::FieldText(row, column);
  if (column.kind == cli::Column::Kind::Amount) return field;
  const auto plain = cli::PlainValue(field);
  return plain ? cli::Escaped(*plain) : std::string();
}

}  // namespace korveda::testing
