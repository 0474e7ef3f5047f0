// The three-way merge of rows and tables, and the counts of a row diff, with no files.
#include "cli/merge_rows.h"

#include <gtest/gtest.h>

#include "cli/git_setup.h"
#include "cli/row_diff.h"
#include "git_table_rows.h"

namespace korveda::testing {
namespace {

using cli::MergeRows;

const AppProfile& Decision() { return DecisionProfile(); }
// Rows built from the same reference compare equal, which the cases below depend on: a row that is
// untouched, or added on both sides, is recognised by its whole value.
Row A(const std::string& ref) { return RowOf(Decision(), ref); }

// One three-way merge: `base` is the common ancestor that decides which side changed what. Where
// both versions of a row are kept, `expected` holds ours before theirs.
struct RowCase {
  const char* name;
  // Row numbers in the conflict text count from 1 in the merged rows, not in any input: "rows 2-3"
  // covers our row and the row of theirs placed after it.
  std::vector<Row> base, ours, theirs, expected;
  /// The conflicts as DescribeConflicts gives them; empty for a clean merge.
  std::string conflicts;
};

TEST(MergeRows, TakesEachSidesChangeAndKeepsBothWhereTheyDiffer) {
  // Two fields differ from the base, yet the row must still be paired with A1 and not taken for a
  // deletion plus an addition.
  const Row a1_done = WithText(WithText(A("A1"), 4, "Y"), 5, "31/01/27");
  // Differs from `a2_qs` only in field 2, so that field alone clashes. In the case that adds "Y"
  // to field 4 here and "JB" to field 3 there, both kept rows end up with "Y" and "JB".
  const Row a2_pm = WithText(A("A2"), 2, "PM");
  const Row a2_qs = WithText(A("A2"), 2, "QS");
  const std::vector<RowCase> cases{
      {"one side adds, the other marks a row done",
       {A("A1"), A("A2")},
       {A("A1"), A("A2"), A("A3")},
       {a1_done, A("A2"), A("A4")},
       {a1_done, A("A2"), A("A3"), A("A4")},
       ""},
      {"both add the same row at the end: once",
       {A("A1")},
       {A("A1"), A("A2")},
       {A("A1"), A("A2")},
       {A("A1"), A("A2")},
       ""},
      {"both add at one place, one of them a row the other added too",
       {A("A1"), A("A9")},
       {A("A1"), A("A2"), A("A3"), A("A9")},
       {A("A1"), A("A3"), A("A9")},
       {A("A1"), A("A2"), A("A3"), A("A9")},
       ""},
      {"both delete one row",
       {A("A1"), A("A2"), A("A3")},
       {A("A1"), A("A3")},
       {A("A1"), A("A3")},
       {A("A1"), A("A3")},
       ""},
      {"one deletes, the other leaves it",
       {A("A1"), A("A2"), A("A3")},
       {A("A1"), A("A2"), A("A3")},
       {A("A1"), A("A3")},
       {A("A1"), A("A3")},
       ""},
      {"one changes a row the other deleted: kept as changed",
       {A("A1"), A("A2"), A("A3")},
       {A("A1"), A("A3")},
       {A("A1"), a2_pm, A("A3")},
       {A("A1"), a2_pm, A("A3")},
       "row 2 (changed in theirs, deleted in ours)"},
      {"different fields of one row",
       {A("A1")},
       {WithText(A("A1"), 2, "PM")},
       {WithText(A("A1"), 3, "QS")},
       {WithText(WithText(A("A1"), 2, "PM"), 3, "QS")},
       ""},
      {"one field differently: both rows, the other side's fields merged into each",
       {A("A1"), A("A2")},
       {A("A1"), WithText(a2_pm, 4, "Y")},
       {A("A1"), WithText(a2_qs, 3, "JB")},
       {A("A1"), WithText(WithText(a2_pm, 4, "Y"), 3, "JB"), WithText(WithText(a2_qs, 3, "JB"), 4, "Y")},
       "rows 2-3 (changed on both sides: ours, then theirs)"},
      {"a row replaced by different rows on both sides",
       {A("A1"), A("A2")},
       {A("A1"), A("B7")},
       {A("A1"), A("C8")},
       {A("A1"), A("B7"), A("C8")},
       "rows 2-3 (replaced on both sides: ours, then theirs)"},
      {"no base: every row of either side once",
       {},
       {A("A1"), A("A2")},
       {A("A1"), A("A3")},
       {A("A1"), A("A2"), A("A3")},
       ""},
  };
  for (const RowCase& c : cases) {
    const cli::RowsMerged merged = MergeRows(c.base, c.ours, c.theirs);
    // Rows are compared even when a conflict is expected, since a conflicted merge still returns a
    // full result.
    EXPECT_EQ(merged.rows, c.expected) << c.name;
    EXPECT_EQ(cli::DescribeConflicts(merged.conflicts), c.conflicts) << c.name;
  }
}

TEST(MergeRows, MergesEveryCellAndAmountOnItsOwn) {
  const AppProfile& schedule = ScheduleProfile();
  const Row s1 = RowOf(schedule, "S1");
  // Ours changes cell 3, theirs cells 20 and 0 of the same row; as no cell is changed twice, one
  // row carries all three.
  const auto merged = MergeRows({s1}, {WithCell(s1, 3, "AB")}, {WithCell(WithCell(s1, 20, "CD"), 0, ". ")});
  EXPECT_TRUE(merged.conflicts.empty());
  EXPECT_EQ(merged.rows, std::vector<Row>{WithCell(WithCell(WithCell(s1, 3, "AB"), 20, "CD"), 0, ". ")});
  const AppProfile& budget = BudgetProfile();
  const Row b1 = RowOf(budget, "B1");
  const auto amounts = MergeRows({b1}, {WithAmount(b1, 0, 250)}, {WithAmount(b1, 1, 300)});
  EXPECT_TRUE(amounts.conflicts.empty());
  EXPECT_EQ(amounts.rows, std::vector<Row>{WithAmount(WithAmount(b1, 0, 250), 1, 300)});
  // Amount 0 becomes 250 in ours and 260 in theirs, so neither can win and the row appears twice,
  // ours first.
  const auto differently = MergeRows({b1}, {WithAmount(b1, 0, 250)}, {WithAmount(b1, 0, 260)});
  // The outer parentheses keep the comma between the two rows from splitting the macro's
  // arguments.
  EXPECT_EQ(differently.rows, (std::vector<Row>{WithAmount(b1, 0, 250), WithAmount(b1, 0, 260)}));
}

TEST(MergeTables, HeaderValuesMergeAsSingleValuesAndTheLaterDateWins) {
  const AppProfile& schedule = ScheduleProfile();
  const FileContents base = TableWith(schedule, {RowOf(schedule, "S1")}, "Site works", {2027, 1, 4});
  FileContents ours = TableWith(schedule, {RowOf(schedule, "S1")}, "Site works and roads", {2027, 2, 1});
  // The description equals the base here, so ours is the only change to it. The date moves on both
  // sides, to 1 February and 20 January, and the later one is taken without a conflict.
  FileContents theirs = TableWith(schedule, {RowOf(schedule, "S1")}, "Site works", {2027, 1, 20});
  theirs.key_texts[2] = "Piling     ";
  const cli::TableMerged merged = cli::MergeTables(base, ours, theirs, schedule.capacity);
  EXPECT_TRUE(merged.conflicts.empty());
  EXPECT_EQ(merged.contents.description, "Site works and roads");
  EXPECT_EQ(merged.contents.key_texts[2], "Piling     ");
  EXPECT_EQ(merged.contents.date, (Date{2027, 2, 1}));
  // Now both sides differ from the base description. A table has room for just one, so ours stays
  // and the clash is reported, unlike rows, where both versions are kept.
  theirs.description = "Roads";
  const cli::TableMerged both = cli::MergeTables(base, ours, theirs, schedule.capacity);
  EXPECT_EQ(both.contents.description, "Site works and roads");
  EXPECT_EQ(cli::DescribeConflicts(both.conflicts), "the description (changed on both sides: ours kept)");
}

TEST(RowDiff, CountsAddedDeletedAndChangedRows) {
  const std::vector<Row> before{A("A1"), A("A2"), A("A3"), A("A4")};
  // A5 and A6 are the 2 added, A2 the 1 deleted, A1 and A4 the 2 changed. A4 is edited and also
  // follows the new rows, so pairing by position would miscount it.
  const std::vector<Row> after{WithText(A("A1"), 4, "Y"), A("A3"), A("A5"), A("A6"), WithText(A("A4"), 2, "PM")};
  EXPECT_EQ(cli::CountChanges(before, after), (cli::RowChanges{2, 1, 2}));
  EXPECT_EQ(cli::CountChanges({}, before), (cli::RowChanges{4, 0, 0}));
  EXPECT_EQ(cli::CountChanges(before, before), (cli::RowChanges{}));
}

TEST(GitSetupLines, AddsOnlyTheLinesThatAreMissingAndKeepsTheRest) {
  // The last line has no line end, so an appended line needs a newline put before it or the two
  // would run together. The CRLF on the first line must survive as it is.
  const std::string held = "*.pdf binary\r\n*.ACT merge=korveda diff=korveda";
  const std::string added = cli::WithLines(held, {"*.ACT merge=korveda diff=korveda", "*.AXT x"});
  EXPECT_EQ(added, held + "\n*.AXT x\n");
  // Adding a line already there returns the text unchanged, so repeating the setup does not pile
  // up duplicates.
  EXPECT_EQ(cli::WithLines(added, {"*.AXT x"}), added);
}

}  // namespace
}  // namespace korveda::testing
