// One table of files, each read both ways: what a load takes of it, and the
// line a command names when it refuses it. The two are one reader, so a file
// the commands accept loads with the same contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "apps/suite_apps.h"
#include "data_file_text.h"
#include "file_round_trip.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

// What a load takes of a file: enough of it to tell where its lines went.
struct Loaded {
  std::string file_ref;
  int row_count = 0;
  std::string first_field;  // row 1's first text, when it has a row
  std::string description;
  Date date;
  std::size_t key_texts = 0;
};

struct Case {
  const char* what;
  const AppProfile& (*profile)();
  std::string bytes;
  std::optional<Loaded> loads;  // nothing: a load refuses it too
  std::string strict;           // what a command says, empty when it accepts it
};

// The number of the line after the file's last.
std::string LineAfter(const std::string& bytes) {
  return std::to_string(std::count(bytes.begin(), bytes.end(), '\n') + 1);
}

std::string FirstLines(const std::string& bytes, int n) {
  std::size_t end = 0;
  for (int i = 0; i < n; ++i) end = bytes.find('\n', end) + 1;
  return bytes.substr(0, end);
}

TEST(DataFileModes, AFileIsReadAsALoadTakesItAndAsACommandRefusesIt) {
  const std::string task = CrLf({"  AB", "  1", "R1", "Task", "JS", "KL", ".", "soon", "Desc", "5", "3", "1989"});
  const std::string head = CrLf({"  AB", "  1", "R1", "Task", "JS", "KL", ".", "soon", "Desc"});
  DataSet budget = TableOf(
      BudgetProfile(), 1, [](int, std::size_t f) { return "b" + std::to_string(f); },
      [](int, std::size_t a) { return 10.0 * static_cast<double>(a); }, [](int, std::size_t) { return std::string(); });
  budget.file_ref = "  BU";
  const std::string budget_file = WriteDataFile(BudgetProfile(), budget);
  // The reference, the count and row 1's texts: its amounts go from line 7.
  const std::string budget_head = FirstLines(budget_file, 6);
  DataSet schedule = TableOf(
      ScheduleProfile(), 1, [](int, std::size_t) { return std::string("s"); }, [](int, std::size_t) { return 0.0; },
      [](int, std::size_t) { return std::string(". "); });
  schedule.file_ref = "  SC";
  schedule.description = "Plan";
  // Written without its key texts: the file ends where they go.
  const std::string schedule_file = WriteDataFile(ScheduleProfile(), schedule);
  const std::string count = "the row count (a whole number from 0 to 180)";
  const std::string month = "the month of the date (a whole number from 0 to 65535)";

  const Case cases[] = {
      {"a whole file", DecisionProfile, task, Loaded{"  AB", 1, "R1", "Desc", {1989, 3, 5}, 0}, ""},
      {"an empty file", DecisionProfile, "", Loaded{"", 0, "", "", {}, 0},
       "line 1: the file ends where the reference goes"},
      {"a text of one line", DecisionProfile, "hello world\n", Loaded{"hell", 0, "", "", {}, 0},
       "line 2: the file ends where the row count goes"},
      {"a NUL in the reference", DecisionProfile, std::string("A\0B\r\n  0\r\n", 10),
       Loaded{std::string("A\0B", 3), 0, "", "", {}, 0}, "line 1: a NUL byte, which no data file holds"},
      {"a NUL in the count", DecisionProfile, std::string("  AB\r\n  0\0\r\n", 12), std::nullopt,
       "line 2: a NUL byte, which no data file holds"},
      // A load looks past blank lines for a number; a command wants it on its line.
      {"a blank count line", DecisionProfile, "  AB\r\n\r\n" + task.substr(6),
       Loaded{"  AB", 1, "R1", "Desc", {1989, 3, 5}, 0}, "line 2: \"\" where " + count + " goes"},
      {"more after the count", DecisionProfile, "  AB\r\n  1 x\r\n" + task.substr(11),
       Loaded{"  AB", 1, "R1", "Desc", {1989, 3, 5}, 0}, "line 2: \"  1 x\" where " + count + " goes"},
      {"a count past the capacity", DecisionProfile, "  AB\r\n181\r\n", std::nullopt,
       "line 2: \"181\" where " + count + " goes"},
      {"a count longer than any number", DecisionProfile,
       "  AB\r\n" + std::string(1100, '0') + "\r\n" + CrLf({"Desc", "5", "3", "1989"}), std::nullopt, "Invalid format"},
      {"a file cut in its row", DecisionProfile, task.substr(0, task.find("KL")), Loaded{"  AB", 1, "R1", "", {}, 0},
       "line 6: the file ends where row 1 goes"},
      {"a file cut before the date", DecisionProfile, head, Loaded{"  AB", 1, "R1", "Desc", {}, 0},
       "line 10: the file ends where the day of the date goes"},
      {"a month in words", DecisionProfile, head + CrLf({"5", "June", "1989"}), std::nullopt,
       "line 11: \"June\" where " + month + " goes"},
      {"a year past 65535", DecisionProfile, head + CrLf({"5", "3", "65536"}), std::nullopt,
       "line 12: \"65536\" where the year of the date (a whole number from 0 to 65535) goes"},
      {"byte 26 ends the file", DecisionProfile,
       "  AB\r\n  0\r\n\x1a"
       "Desc\r\n5\r\n",
       Loaded{"  AB", 0, "", "", {}, 0}, "line 3: the file ends where the description goes"},
      {"a whole BUDGET", BudgetProfile, budget_file, Loaded{"  BU", 1, "b0", "", {2025, 6, 7}, 0}, ""},
      {"a BUDGET cut in its amounts", BudgetProfile, budget_head, Loaded{"  BU", 1, "b0", "", {}, 0},
       "line 7: the file ends where row 1's amounts goes"},
      {"an amount in words", BudgetProfile, budget_head + "ten\r\n", std::nullopt,
       "line 7: \"ten\" where row 1's amount (a number) goes"},
      {"a DECISION read as a BUDGET", BudgetProfile, task, std::nullopt,
       "line 7: \".\" where row 1's amount (a number) goes"},
      {"a SCHEDULE without its key texts", ScheduleProfile, schedule_file,
       Loaded{"  SC", 1, "s", "Plan", {2025, 6, 7}, 12},
       "line " + LineAfter(schedule_file) + ": the file ends where key text 1 goes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AppProfile& profile = c.profile();
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{65536}}) {
      SCOPED_TRACE("in pieces of " + std::to_string(piece));
      fuzz::Pieces lenient_source(c.bytes, piece);
      FileContents lenient;
      const std::string refused = DataFileProblem(profile, lenient_source, ReadMode::Lenient, lenient);
      EXPECT_EQ(refused, c.loads ? "" : "Invalid format");
      if (c.loads) {
        EXPECT_EQ(lenient.file_ref, c.loads->file_ref);
        EXPECT_EQ(lenient.row_count, c.loads->row_count);
        if (!lenient.rows.empty()) {
          EXPECT_EQ(lenient.rows[0].text[0], c.loads->first_field);
        }
        EXPECT_EQ(lenient.description, c.loads->description);
        EXPECT_EQ(lenient.date, c.loads->date);
        EXPECT_EQ(lenient.key_texts.size(), c.loads->key_texts);
      }
      fuzz::Pieces strict_source(c.bytes, piece);
      FileContents strict;
      EXPECT_EQ(DataFileProblem(profile, strict_source, ReadMode::Strict, strict), c.strict);
      // What a command accepts, a load takes the same.
      if (c.strict.empty()) {
        EXPECT_EQ(strict, lenient);
      }
    }
  }
}

}  // namespace
}  // namespace korveda::testing
