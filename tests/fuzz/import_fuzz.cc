// libFuzzer entry for the import of exports from outside: the first byte
// chooses the application and CSV or JSON, the rest is the input. An input the
// import takes must make a table that its data file holds, whose export
// imports again, and whose second export is the first one to the byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/suite_apps.h"
#include "cli/export.h"
#include "cli/import.h"
#include "file_round_trip.h"
#include "table/data_file.h"

namespace {

using namespace korveda;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "import round trip: %s: %s\n", what, detail.c_str());
  std::abort();
}

bool Import(const AppProfile& profile, bool json, std::string_view bytes, FileContents& contents, std::string& error) {
  cli::ImportSettings settings;
  settings.default_reference = "FUZZ";
  settings.today = {2027, 1, 4};
  return json ? cli::ImportJson(profile, bytes, settings, contents, error)
              : cli::ImportCsv(profile, bytes, settings, contents, error);
}

std::string Export(const AppProfile& profile, bool json, const FileContents& contents) {
  int replaced = 0;
  return json ? cli::ExportJson(profile, contents, replaced) : cli::ExportCsv(profile, contents);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const AppProfile* const profiles[] = {&DecisionProfile(), &RegisterProfile(), &BudgetProfile(), &ScheduleProfile()};
  const AppProfile& profile = *profiles[data[0] % 4];
  // CSV holds no SCHEDULE: its description and key texts have no place there.
  const bool json = (data[0] & 4) != 0 || &profile == profiles[3];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  FileContents imported;
  std::string error;
  if (!Import(profile, json, input, imported, error)) return 0;
  if (imported.row_count > profile.capacity) Fail("more rows than the table holds", std::to_string(imported.row_count));

  // What the data file holds is what was imported, amounts as whole numbers.
  const std::string file = WriteDataFile(profile, ToDataSet(profile, imported));
  FileContents read_back;
  if (!ReadDataFile(profile, file, read_back)) Fail("the imported table's file does not read", file.substr(0, 200));
  const std::string failure = fuzz::CheckRoundTrip(profile, file);
  if (!failure.empty()) Fail("the imported table's file", failure);

  const std::string first = Export(profile, json, read_back);
  FileContents again;
  if (!Import(profile, json, first, again, error))
    Fail("its export does not import", error + "\n" + first.substr(0, 400));
  const std::string second = Export(profile, json, again);
  if (second != first) Fail("the second export differs", first.substr(0, 400) + "\n---\n" + second.substr(0, 400));
  return 0;
}
