// A file that is named as a table but is none (text, a program, an empty
// file, a table of another application, one cut short) is refused by every
// command that reads a table, naming the line that is wrong, and marked in
// the list; the full-screen load still takes what it can of it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "command_line_run.h"
#include "data_file_text.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

TEST(NotATable, EveryCommandRefusesItNamingTheWrongLineAndTheListMarksIt) {
  DataSet decision = TableOf(
      DecisionProfile(), 2, [](int r, std::size_t f) { return "t" + std::to_string(r) + std::to_string(f); },
      [](int, std::size_t) { return 0.0; }, [](int, std::size_t) { return std::string(". "); });
  decision.file_ref = "JB1";
  const std::string decision_file = WriteDataFile(DecisionProfile(), decision);
  std::string program =
      "\x7f"
      "ELF\x02\x01\x01";
  program += std::string(9, '\0') + "\x02\x00>\x00\n\x01\x00\x00\x00";
  struct Case {
    std::string name;
    std::string bytes;
    std::string line;
  };
  const Case cases[] = {
      {"TEXT.ACT", "hello world\n", "line 2: the file ends where the row count goes"},
      {"BIN.SHD", program, "line 1: a NUL byte, which no data file holds"},
      {"EMPTY.REG", "", "line 1: the file ends where the reference goes"},
      {"WRONG.BUD", decision_file, "line 7: \"t14\" where row 1's amount (a number) goes"},
      {"SHORT.ACT", decision_file.substr(0, decision_file.find("t24")), "line 13: the file ends where row 2 goes"},
      {"DATE.ACT", decision_file.substr(0, decision_file.rfind("6\r\n")) + "June\r\n2025\r\n",
       "line 17: \"June\" where the month of the date (a whole number from 0 to 65535) goes"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Put(c.name, c.bytes);
    const AppProfile* found = nullptr;
    for (const SuiteApp& app : kSuiteApps)
      if (c.name.ends_with(app.profile().data_extension)) found = &app.profile();
    ASSERT_NE(found, nullptr) << c.name;
    const AppProfile& profile = *found;
    const std::string expected =
        "korveda: " + c.name + ": not a " + std::string(profile.title) + " data file: " + c.line + "\n";
    std::vector<std::string> commands = {"export " + c.name, "export --format json " + c.name, "print " + c.name};
    if (&profile == &ScheduleProfile()) commands.push_back("chart " + c.name);
    for (const std::string& command : commands) {
      const Result r = Korveda(dir, command);
      EXPECT_EQ(r.code, 1) << command;
      EXPECT_EQ(r.out, "") << command;
      EXPECT_EQ(r.err, expected) << command;
    }
    const Result list = Korveda(dir, "list --json");
    EXPECT_EQ(list.code, 0) << list.err;
    const auto listed = nlohmann::json::parse(list.out);
    ASSERT_EQ(listed.size(), 1u) << c.name;
    EXPECT_EQ(listed[0].value("table", true), false) << c.name;
    EXPECT_EQ(listed[0].value("problem", ""), c.line) << c.name;
    EXPECT_NE(Korveda(dir, "list").out.find(c.name + "  NOT A TABLE: " + c.line.substr(0, 7)), std::string::npos);
  }
}

TEST(NotATable, TheFullScreenLoadStillTakesWhatItCanOfAFileCutShort) {
  // A load reads missing lines as empty: the file the commands refuse still loads.
  ScratchDir dir;
  dir.Put("SHORT.ACT", "JB1\r\n  1\r\nR1\r\n");
  FileSystem files(dir.path());
  const korveda::Result<FileContents> contents = LoadDataFile(files, DecisionProfile(), "SHORT.ACT");
  EXPECT_EQ(contents.code(), kOk);
  EXPECT_EQ(contents->rows.at(0).text[0], "R1");
  const Result r = Korveda(dir, "export SHORT.ACT");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "korveda: SHORT.ACT: not a DECISION data file: line 4: the file ends where row 1 goes\n");
}

}  // namespace
}  // namespace korveda::testing
