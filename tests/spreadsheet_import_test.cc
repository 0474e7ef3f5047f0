// import on the real binary with what spreadsheets write and what CSV cannot
// carry: the separator a sheet uses, and the description, date and key texts
// of a table that a CSV import replaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "command_line_run.h"
#include "data_file_text.h"
#include "harness.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

// Runs the program's import and export commands in a scratch directory and reads the resulting
// data files back to check what an import keeps, replaces or refuses. The first two tests write an
// old table, import over it with --force and compare description, date and key texts; the last
// feeds one budget row in several separators. OldTable builds the table to be replaced and sets no
// date itself, so this constant has to equal the one its data already carries.
const Date kOldDate{2025, 6, 7};

// Values are built from their position so that a misplaced one shows: r = 1, f = 2 gives the text
// "t12", and r = 2, a = 1 gives the amount 21.
DataSet OldTable(const AppProfile& profile) {
  DataSet data = TableOf(
      profile, 2, [](int r, std::size_t f) { return "t" + std::to_string(r) + std::to_string(f); },
      [](int r, std::size_t a) { return r * 10.0 + static_cast<double>(a); }, [](int, std::size_t) { return "X "; });
  data.file_ref = "JB1";
  data.description = "Depot extension";
  // Padded to 11 so that the texts compare equal to those read back from the file.
  for (int i = 0; i < profile.key_texts.count; ++i)
    data.key_texts.push_back(utf8::PadTo("Key " + std::to_string(i), 11));
  return data;
}

// A read that fails is recorded but doesn't stop the test, as ASSERT can't be used in a function
// that returns a value. Callers therefore assert row_count before they index rows.
FileContents Read(const AppProfile& profile, const std::string& bytes) {
  FileContents contents;
  EXPECT_TRUE(ReadDataFile(profile, bytes, contents));
  return contents;
}

// A SCHEDULE's rows as CSV, which its export does not write but an import takes.
std::string ScheduleCsv() {
  std::string header = "ref,description,by,percent";
  std::string row = "R1,Dig,AB,50";
  // 26 letters and 10 digits make 36 grid columns, so with the four before them header and row
  // have 40 fields each.
  for (const char* cell : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
                           "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    header += std::string(",") + cell;
    row += ",X";
  }
  return header + "\n" + row + "\n";
}

TEST(SpreadsheetImport, ForceFromCsvKeepsWhatCsvDoesNotCarryUnlessTheOptionGivesIt) {
  const AppProfile& decision = DecisionProfile();
  ScratchDir dir;
  dir.Put("JB1.ACT", WriteDataFile(decision, OldTable(decision)));
  ASSERT_EQ(Korveda(dir, "export JB1.ACT -o t.csv").code, 0);

  const Result forced = Korveda(dir, "import t.csv --to JB1.ACT --force");
  ASSERT_EQ(forced.code, 0) << forced.err;
  FileContents kept = Read(decision, dir.Get("JB1.ACT"));
  EXPECT_EQ(kept.description, "Depot extension");
  EXPECT_EQ(kept.date, kOldDate);
  EXPECT_EQ(kept.row_count, 2);

  // The date expected below has now passed through two imports, since this one replaces the file
  // the first one wrote.
  const Result described = Korveda(dir, "import t.csv --to JB1.ACT --force --description 'Stores'");
  ASSERT_EQ(described.code, 0) << described.err;
  kept = Read(decision, dir.Get("JB1.ACT"));
  EXPECT_EQ(kept.description, "Stores");
  EXPECT_EQ(kept.date, kOldDate);

  // A new table, or one over a file that is no table, starts as ever: no description, today.
  for (const char* target : {"NEW.ACT", "BAD.ACT"}) {
    // Put only in its own turn, so that NEW.ACT is tried with no file of that name there.
    if (std::string(target) == "BAD.ACT") dir.Put(target, "not a table\r\n");
    const Result fresh = Korveda(dir, std::string("import t.csv --force --to ") + target);
    ASSERT_EQ(fresh.code, 0) << target << fresh.err;
    const FileContents made = Read(decision, dir.Get(target));
    EXPECT_EQ(made.description, "") << target;
    EXPECT_NE(made.date, kOldDate) << target;
  }

  // JSON carries them all: what it holds is what the table gets.
  DataSet other = OldTable(decision);
  // JB1.ACT holds "Stores" and the old date by now, so these two values can reach it only through
  // the JSON.
  other.description = "Other";
  other.update_date = {2024, 1, 2};
  dir.Put("OTHER.ACT", WriteDataFile(decision, other));
  ASSERT_EQ(Korveda(dir, "export OTHER.ACT --json -o o.json").code, 0);
  ASSERT_EQ(Korveda(dir, "import o.json --to JB1.ACT --force").code, 0);
  kept = Read(decision, dir.Get("JB1.ACT"));
  EXPECT_EQ(kept.description, "Other");
  EXPECT_EQ(kept.date, (Date{2024, 1, 2}));
}

TEST(SpreadsheetImport, ForceFromCsvKeepsAScheduleKeyTexts) {
  const AppProfile& schedule = ScheduleProfile();
  ScratchDir dir;
  const DataSet old = OldTable(schedule);
  dir.Put("JB1.SHD", WriteDataFile(schedule, old));
  // One row against the old table's two, so the row count of 1 below proves that the rows were
  // replaced while the key texts stayed.
  dir.Put("rows.csv", ScheduleCsv());
  const Result forced = Korveda(dir, "import rows.csv --to JB1.SHD --force");
  ASSERT_EQ(forced.code, 0) << forced.err;
  const FileContents kept = Read(schedule, dir.Get("JB1.SHD"));
  EXPECT_EQ(kept.key_texts, old.key_texts);
  EXPECT_EQ(kept.description, "Depot extension");
  EXPECT_EQ(kept.date, kOldDate);
  ASSERT_EQ(kept.row_count, 1);
  // Index 35 is the last of the 36 grid cells, the column "9"; its "X" comes back padded to two
  // characters.
  EXPECT_EQ(kept.rows[0].grid[35], "X ");
  // The old table is the backup, whole.
  EXPECT_EQ(dir.Get("JB1.SXD"), WriteDataFile(schedule, old));
}

TEST(SpreadsheetImport, TheSeparatorComesFromTheHeaderOrTheOption) {
  const AppProfile& budget = BudgetProfile();
  struct Case {
    std::string csv;
    std::string option;
    int code;
    std::string err;  // what standard error starts with
  };
  // Amounts with commas need quotes only where the comma is also the separator. The first case
  // adds empty trailing columns and a blank row, which must not count as a second row. "1,50"
  // fails because a comma must be followed by three digits, as in "1,500".
  const Case cases[] = {
      {"Reqn;Goods;Supplier;Order;Est;Bud;Val;Rev;;\nR1;Sand;Acme;PO1;1,500;24,000;-1,234,567.5;3;;\n;;;;;;;;;;\n", "",
       0, ""},
      {"Reqn;Goods;Supplier;Order;Est;Bud;Val;Rev\nR1;Sand;Acme;PO1;1,500;24,000;-1,234,567.5;3\n", "--separator ';'",
       0, ""},
      {"reqn\tgoods\tsupplier\torder\test\tbud\tval\trev\nR1\tSand\tAcme\tPO1\t1,500\t24,000\t-1,234,567.5\t3\n",
       "--separator tab", 0, ""},
      {"reqn,goods,supplier,order,est,bud,val,rev\nR1,Sand,Acme,PO1,\"1,500\",\"24,000\",\"-1,234,567.5\",3\n",
       "--separator ,", 0, ""},
      {"reqn;goods;supplier;order;est;bud;val;rev\nR1;Sand;Acme;PO1;1,50;0;0;0\n", "", 1,
       "korveda: in.csv: line 2, column 5 (est): \"1,50\" is not a number; nothing written\n"},
      {"reqn;goods;supplier;order;est;bud;val;rev\n", "--separator '|'", 2,
       "korveda: import: --separator takes ',', ';' or 'tab', not '|'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.csv);
    // A new directory for each case, so an A.BUD from an earlier one can't satisfy or upset the
    // checks.
    ScratchDir dir;
    dir.Put("in.csv", c.csv);
    const Result r = Korveda(dir, "import in.csv --to A.BUD " + c.option);
    EXPECT_EQ(r.code, c.code);
    // Compares only the start, so an empty expectation matches whatever was printed; the
    // successful cases are held to an empty standard error further down.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    if (c.code != 0) {
      EXPECT_FALSE(dir.Has("A.BUD"));
      continue;
    }
    ASSERT_EQ(r.err, "");
    const FileContents contents = Read(budget, dir.Get("A.BUD"));
    ASSERT_EQ(contents.row_count, 1);
    EXPECT_EQ(contents.rows[0].text[2], "Acme      ");
    // The file holds whole numbers: -1234567.5 rounds away from zero.
    EXPECT_EQ(contents.rows[0].amount, (std::vector<double>{1500, 24000, -1234568, 3}));
  }
}

}  // namespace
}  // namespace korveda::testing
