// The table on its own, without a screen or a file: what taking a file's
// contents, clearing, padding, entering, deleting and sorting do to the rows
// and to the marks that say whether the table is in its file; and SCHEDULE's
// grid operations on its rows and cells.
#include "table/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/schedule/schedule.h"
#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "table/data_file.h"
#include "text.h"

namespace korveda::testing {
namespace {

// A row that tells itself apart: every text field `prefix` and the row's
// number cut to its width, amounts and the first two cells from the number.
Row Tagged(const TableSchema& profile, int n, const std::string& prefix) {
  Row row = PlaceholderRow(profile);
  for (std::size_t f = 0; f < row.text.size(); ++f)
    row.text[f] = utf8::Take(prefix + std::to_string(n), static_cast<std::size_t>(profile.text_widths[f]));
  for (std::size_t a = 0; a < row.amount.size(); ++a) row.amount[a] = n * 10 + static_cast<double>(a);
  if (row.grid.size() >= 2) {
    row.grid[0] = utf8::Take(prefix + std::to_string(n), 2);
    row.grid[1] = "  ";
  }
  return row;
}

// A data file's contents as a load reads them: `count` tagged rows.
FileContents ContentsOf(const TableSchema& profile, const std::string& reference, int count,
                        const std::string& prefix) {
  FileContents contents;
  contents.file_ref = reference;
  contents.row_count = count;
  for (int r = 1; r <= count; ++r) contents.rows.push_back(Tagged(profile, r, prefix));
  contents.description = "Rows of " + prefix;
  contents.date = {2025, 6, 7};
  for (int i = 1; i <= profile.key_texts.count; ++i) contents.key_texts.push_back(prefix + " key " + std::to_string(i));
  return contents;
}

void Fill(Table& table, int count, const std::string& prefix) {
  table.Take(ContentsOf(table.profile(), "  AB", count, prefix));
}

// ---------------------------------------------------------------- taking and clearing

TEST(Table, TakeLeavesNothingOfAnEarlierLongerTableAboveTheFilesRows) {
  for (const SuiteApp& app : kSuiteApps) {
    SCOPED_TRACE(app.name);
    const AppProfile& profile = app.profile();
    Table table(profile);
    Fill(table, 7, "old");
    table.MarkChanged();
    FileContents shorter = ContentsOf(profile, "  CD", 2, "new");
    const FileContents expected = shorter;
    table.Take(std::move(shorter));

    const DataSet& data = table.data();
    EXPECT_EQ(data.file_ref, "  CD");
    EXPECT_EQ(data.row_count, 2);
    EXPECT_EQ(data.description, "Rows of new");
    EXPECT_EQ(data.update_date, (Date{2025, 6, 7}));
    EXPECT_EQ(data.key_texts, expected.key_texts);
    EXPECT_EQ(table.row(1), expected.rows[0]);
    EXPECT_EQ(table.row(2), expected.rows[1]);
    for (int r = 3; r <= profile.capacity; ++r) ASSERT_EQ(table.row(r), PlaceholderRow(profile)) << "slot " << r;
    EXPECT_FALSE(data.unsaved);
    EXPECT_FALSE(table.edited());

    // A row taken above the file's rows (U)pdate A)ll on row 5) brings
    // nothing of the earlier table into the file a save writes.
    table.UseRow(5);
    const std::string saved = WriteDataFile(profile, table.data());
    EXPECT_EQ(saved.find("old"), std::string::npos) << saved;
  }
}

TEST(Table, ClearGivesAFreshTableWhateverWasThere) {
  struct Case {
    const SuiteApp& app;
    std::vector<std::string> key_texts;
  };
  const Case cases[] = {
      {kSuiteApps[0], {}},
      {kSuiteApps[1], std::vector<std::string>(12, ".          ")},
      {kSuiteApps[2], {}},
      {kSuiteApps[3], {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app.name);
    const AppProfile& profile = c.app.profile();
    Table table(profile);
    Fill(table, 9, "old");
    DataSet& data = table.data();
    table.MarkChanged();
    data.backup_made = true;

    table.Clear({2026, 12, 22});
    EXPECT_EQ(data.file_ref, "None");
    EXPECT_EQ(data.description, "");
    EXPECT_EQ(data.update_date, (Date{2026, 12, 22}));
    EXPECT_EQ(data.row_count, 1);
    for (int r = 0; r <= profile.capacity; ++r) ASSERT_EQ(table.row(r), PlaceholderRow(profile)) << "slot " << r;
    EXPECT_FALSE(data.backup_made);
    EXPECT_EQ(data.key_texts, c.key_texts);
    EXPECT_FALSE(data.unsaved);
    EXPECT_FALSE(table.edited());
  }
}

// ---------------------------------------------------------------- row text and padding

TEST(Table, RowTextIsTheRowAsOnPaperAndPadShownPadsTheRowInPlace) {
  struct Case {
    const SuiteApp& app;
    std::vector<std::string> texts;
    std::vector<double> amounts;
    std::string line;
  };
  const Case cases[] = {
      {kSuiteApps[0],
       {"R1", "Bolts", "Acme", "77"},
       {100, 0, -5, 1234567},
       "R1    Bolts              Acme       77         100       0      -5 1234567 "},
      {kSuiteApps[1],
       {"S1", "Dig trench", "JS", "50"},
       {},
       "S1  Dig trench                  JS 50  X   . . . . . . . . . . . . . . . . "},
      {kSuiteApps[2],
       {"D", "1234", "B", "Plan of the site", "2/2/27", "Site"},
       {},
       "D   1234     B   Plan of the site               2/2/27    Site             "},
      {kSuiteApps[3],
       {"A1", "Tâche à faire", "JS", "KL", "Y", "1/1/27"},
       {},
       "A1  Tâche à faire                               JS    KL    Y     1/1/27   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app.name);
    const AppProfile& profile = c.app.profile();
    Table table(profile);
    Row& row = table.row(1);
    row.text = c.texts;
    if (!c.amounts.empty()) row.amount = c.amounts;
    // SCHEDULE: a code typed as one character, a blank cell, a code in the
    // half that is not shown.
    if (!row.grid.empty()) {
      row.grid[0] = "X";
      row.grid[1] = "  ";
      row.grid[18] = "Y";
    }
    const std::string before = WriteDataFile(profile, table.data());

    EXPECT_EQ(table.RowText(1), c.line);
    EXPECT_EQ(Table::RowNumber(1) + table.RowText(1), "  1 " + c.line);
    EXPECT_EQ(utf8::CharCount("  1 " + c.line), 79u);
    // The text alone leaves the row as it was.
    EXPECT_EQ(WriteDataFile(profile, table.data()), before);
    EXPECT_EQ(row.text, c.texts);

    table.PadShown(1);
    EXPECT_EQ(table.RowText(1), c.line);
    // The padding is in the table: a save after the row was shown writes it.
    for (std::size_t f = 0; f < row.text.size(); ++f)
      EXPECT_EQ(utf8::CharCount(row.text[f]), static_cast<std::size_t>(profile.text_widths[f])) << "field " << f;
    const std::string after = WriteDataFile(profile, table.data());
    EXPECT_NE(after, before);
    FileContents saved;
    ASSERT_TRUE(ReadDataFile(profile, after, saved));
    EXPECT_EQ(saved.rows[0].text, row.text);
    if (!row.grid.empty()) {
      EXPECT_EQ(saved.rows[0].grid[0], "X ");
      // A cell of the other half is not shown, so not padded.
      EXPECT_EQ(saved.rows[0].grid[18], "Y");
    }
  }
}

TEST(Table, RowNumbersAreRightAlignedInThreeAndABlank) {
  EXPECT_EQ(Table::RowNumber(1), "  1 ");
  EXPECT_EQ(Table::RowNumber(10), " 10 ");
  EXPECT_EQ(Table::RowNumber(180), "180 ");
}

// ---------------------------------------------------------------- entering

TEST(Table, AnEntryGoesToTheRowTakenAndIsCutToTheFieldsWidthInCharacters) {
  struct Unit {
    const char* what;
    std::string character;
  };
  const Unit units[] = {
      {"ASCII", "x"},      {"two bytes", "é"},       {"three bytes", "€"},
      {"four bytes", "𝄞"}, {"a stray byte", "\xff"}, {"a lone continuation byte", "\x80"},
  };
  for (const SuiteApp& app : kSuiteApps) {
    SCOPED_TRACE(app.name);
    const AppProfile& profile = app.profile();
    Table table(profile);
    Fill(table, 2, "r");
    // The row prompt raises the row count to a row beyond it, never lowers it.
    table.UseRow(6);
    EXPECT_EQ(table.data().row_count, 6);
    table.UseRow(4);
    EXPECT_EQ(table.data().row_count, 6);
    for (std::size_t f = 0; f < profile.text_widths.size(); ++f) {
      const int width = profile.text_widths[f];
      for (const Unit& unit : units) {
        SCOPED_TRACE(std::string(unit.what) + " in field " + std::to_string(f));
        table.EnterText(4, f, Repeat(unit.character, width + 2));
        EXPECT_EQ(table.row(4).text[f], Repeat(unit.character, width));
        // A shorter entry stays as typed: padding is for showing.
        table.EnterText(4, f, Repeat(unit.character, width - 1));
        EXPECT_EQ(table.row(4).text[f], Repeat(unit.character, width - 1));
      }
      table.EnterText(4, f, "");
      EXPECT_EQ(table.row(4).text[f], "");
    }
    EXPECT_EQ(table.row(3), PlaceholderRow(profile));
    EXPECT_EQ(table.row(5), PlaceholderRow(profile));
    EXPECT_EQ(table.row(2), Tagged(profile, 2, "r"));
  }
}

// ---------------------------------------------------------------- deleting

TEST(Table, DeleteRowMovesTheRowsAboveDownAndAFullTableGetsAPlaceholderLast) {
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile& profile = app.profile();
    const int full = profile.capacity;
    struct Case {
      int count;
      int deleted;
    };
    for (const Case& c : {Case{5, 2}, Case{5, 5}, Case{1, 1}, Case{full, 1}, Case{full, 90}, Case{full, full}}) {
      SCOPED_TRACE(std::string(app.name) + ": row " + std::to_string(c.deleted) + " of " + std::to_string(c.count));
      Table table(profile);
      Fill(table, c.count, "r");
      table.DeleteRow(c.deleted);
      EXPECT_EQ(table.data().row_count, c.count - 1);
      for (int r = 1; r < c.deleted; ++r) ASSERT_EQ(table.row(r), Tagged(profile, r, "r")) << "row " << r;
      for (int r = c.deleted; r < c.count; ++r) ASSERT_EQ(table.row(r), Tagged(profile, r + 1, "r")) << "row " << r;
      for (int r = c.count; r <= full; ++r) ASSERT_EQ(table.row(r), PlaceholderRow(profile)) << "row " << r;
    }
  }
}

// ---------------------------------------------------------------- sorting

// The sort field's values in row order, after the row's tag in another field.
std::vector<std::string> Order(const Table& table, std::size_t tag_field) {
  std::vector<std::string> tags;
  for (int r = 1; r <= table.data().row_count; ++r) tags.push_back(Trim(table.row(r).text[tag_field]));
  return tags;
}

TEST(Table, SortOnIsStableBothWaysInCodeOrderOnEverySortColumn) {
  // Rows 1 to 9 by their sort field. Trailing blanks make no difference ("B"
  // and "B " are equal keys), code order puts upper case before lower case
  // and a UTF-8 letter after both, and "." of a row never filled sorts after
  // a blank field.
  const std::vector<std::string> keys = {"B", "A", "B ", "A", "é", "Z", "a", ".", " "};
  const std::vector<std::string> ascending = {"9", "8", "2", "4", "1", "3", "6", "7", "5"};
  const std::vector<std::string> descending = {"5", "7", "6", "1", "3", "2", "4", "8", "9"};
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile& profile = app.profile();
    if (profile.sort_columns.empty()) continue;
    for (const SortColumn& column : profile.sort_columns) {
      SCOPED_TRACE(std::string(app.name) + " by " + column.key);
      const std::size_t tag_field = column.field == 0 ? 1 : 0;
      for (const bool up : {true, false}) {
        Table table(profile);
        Fill(table, 9, "r");
        for (int r = 1; r <= 9; ++r) {
          table.row(r).text[column.field] = keys[static_cast<std::size_t>(r - 1)];
          table.row(r).text[tag_field] = std::to_string(r);
        }
        // A slot above the row count is no part of the sort.
        const Row above = Tagged(profile, 10, "above");
        table.row(10) = above;
        table.SortOn(column.field, up);
        EXPECT_EQ(Order(table, tag_field), up ? ascending : descending) << (up ? "up" : "down");
        EXPECT_EQ(table.row(10), above);
        EXPECT_EQ(table.data().row_count, 9);
        EXPECT_TRUE(table.data().unsaved);
        EXPECT_TRUE(table.edited());
      }
    }
  }
}

TEST(Table, SortOnMarksTheTableChangedOnlyWithTwoRowsOrMore) {
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile& profile = app.profile();
    if (profile.sort_columns.empty()) continue;
    SCOPED_TRACE(app.name);
    for (const int count : {0, 1, 2}) {
      Table table(profile);
      Fill(table, count, "r");
      const Row first = table.row(1);
      table.SortOn(profile.sort_columns[0].field, false);
      EXPECT_EQ(table.data().unsaved, count >= 2) << count;
      EXPECT_EQ(table.edited(), count >= 2) << count;
      if (count < 2) {
        EXPECT_EQ(table.row(1), first) << count;
      }
    }
  }
}

// ---------------------------------------------------------------- in the file or not

TEST(Table, UnsavedAndEditedFollowChangesFilesAndBackups) {
  struct Step {
    const char* what;
    void (*act)(Table&);
    bool unsaved, edited;
  };
  const Step steps[] = {
      {"a fresh table", [](Table&) {}, false, false},
      {"a change", [](Table& t) { t.MarkChanged(); }, true, true},
      {"saved", [](Table& t) { t.MarkInFile(); }, false, false},
      {"backed up: only in memory, but unchanged", [](Table& t) { t.MarkOnlyInMemory(); }, true, false},
      {"a change after the backup", [](Table& t) { t.MarkChanged(); }, true, true},
      {"a second backup keeps the change", [](Table& t) { t.MarkOnlyInMemory(); }, true, true},
      {"a file taken", [](Table& t) { Fill(t, 3, "r"); }, false, false},
      {"changed again", [](Table& t) { t.MarkChanged(); }, true, true},
      {"cleared",
       [](Table& t) {
         t.Clear({2026, 12, 22});
       },
       false, false},
  };
  Table table(DecisionProfile());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(table);
    EXPECT_EQ(table.data().unsaved, step.unsaved);
    EXPECT_EQ(table.edited(), step.edited);
  }
}

// ---------------------------------------------------------------- SCHEDULE's grid

// A SCHEDULE table of `count` rows whose cells name their column and row
// ("A1" ... "91"), row 2's as one character that is not padded yet.
Table& GridRows(Table& table, int count) {
  table.Take(ContentsOf(ScheduleProfile(), "  PL", count, "r"));
  for (int r = 1; r <= count; ++r)
    for (int c = 1; c <= schedule::kColumns; ++c) {
      std::string code(1, schedule::ColumnLabel(c));
      if (r != 2) code += std::to_string(r % 10);
      table.row(r).grid[static_cast<std::size_t>(c - 1)] = code;
    }
  return table;
}

std::string Padded(std::string cell) {
  while (utf8::CharCount(cell) < 2) cell += ' ';
  return cell;
}

TEST(ScheduleGrid, InsertRowAtMovesTheRowsUpWithTheirCellsAndAFullTableMovesNothing) {
  struct Case {
    int count;
    int at;
  };
  for (const Case& c : {Case{3, 2}, Case{3, 1}, Case{3, 3}, Case{170, 1}}) {
    SCOPED_TRACE("at " + std::to_string(c.at) + " of " + std::to_string(c.count));
    Table table(ScheduleProfile());
    GridRows(table, c.count);
    std::vector<Row> before(table.data().rows);
    schedule::InsertRowAt(table, c.at);
    EXPECT_EQ(table.data().row_count, c.count + 1);
    for (int r = 1; r < c.at; ++r) ASSERT_EQ(table.row(r), before[static_cast<std::size_t>(r)]) << "row " << r;
    EXPECT_EQ(table.row(c.at), PlaceholderRow(ScheduleProfile()));
    for (int r = c.at + 1; r <= c.count + 1; ++r) {
      Row moved = before[static_cast<std::size_t>(r - 1)];
      for (std::string& cell : moved.grid) cell = Padded(cell);
      ASSERT_EQ(table.row(r), moved) << "row " << r;
    }
  }
  // A full table has no slot for the row pushed past its end.
  Table table(ScheduleProfile());
  GridRows(table, schedule::kCapacity);
  const std::vector<Row> before(table.data().rows);
  schedule::InsertRowAt(table, 5);
  EXPECT_EQ(table.data().row_count, schedule::kCapacity);
  EXPECT_EQ(table.data().rows, before);
}

TEST(ScheduleGrid, InsertAndDeleteColumnShiftTheCellsOfEveryUsedRowAndPadThem) {
  struct Case {
    const char* what;
    bool insert;
    int at;
  };
  const Case cases[] = {
      {"insert at A", true, 1},  {"insert at C", true, 3},  {"insert at 9", true, 36},
      {"delete at A", false, 1}, {"delete at C", false, 3}, {"delete at 9", false, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table(ScheduleProfile());
    GridRows(table, 3);
    // Row 4 is above the row count: no column operation reaches it.
    table.row(4).grid[0] = "Q";
    const std::vector<Row> before(table.data().rows);
    if (c.insert) {
      schedule::InsertColumnAt(table, c.at);
    } else {
      schedule::DeleteColumnAt(table, c.at);
    }
    for (int r = 1; r <= 3; ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      const auto& was = before[static_cast<std::size_t>(r)].grid;
      std::vector<std::string> expected(was.begin(), was.begin() + (c.at - 1));
      if (c.insert) {
        expected.push_back(". ");
        for (int k = c.at; k < schedule::kColumns; ++k)
          expected.push_back(Padded(was[static_cast<std::size_t>(k - 1)]));
      } else {
        for (int k = c.at + 1; k <= schedule::kColumns; ++k)
          expected.push_back(Padded(was[static_cast<std::size_t>(k - 1)]));
        expected.push_back(". ");
      }
      EXPECT_EQ(table.row(r).grid, expected);
      EXPECT_EQ(table.row(r).text, before[static_cast<std::size_t>(r)].text);
    }
    EXPECT_EQ(table.row(4), before[4]);
  }
}

TEST(ScheduleGrid, ToggleGridSwapsDotsAndBlanksInEverySlotAndLeavesCodes) {
  Table table(ScheduleProfile());
  table.Take(ContentsOf(ScheduleProfile(), "  PL", 1, "r"));
  std::vector<std::string>& cells = table.row(1).grid;
  // Codes, and cells not padded yet (never shown), stay as they are.
  cells[0] = ". ";
  cells[1] = "  ";
  cells[2] = "XX";
  cells[3] = ".";
  cells[4] = "";
  cells[5] = " .";
  const std::vector<std::string> row1 = cells;
  table.MarkInFile();

  schedule::ToggleGrid(table);
  const std::vector<std::string> toggled = table.row(1).grid;
  EXPECT_EQ(std::vector<std::string>(toggled.begin(), toggled.begin() + 6),
            (std::vector<std::string>{"  ", ". ", "XX", ".", "", " ."}));
  // Every other cell of row 1 and every cell of the slots above the row
  // count were dots: all blank now.
  for (std::size_t c = 6; c < toggled.size(); ++c) EXPECT_EQ(toggled[c], "  ") << "column " << c + 1;
  for (int r = 2; r <= schedule::kCapacity; ++r)
    ASSERT_EQ(table.row(r).grid, std::vector<std::string>(schedule::kColumns, "  ")) << "row " << r;
  // A later save writes the grid in its new form.
  EXPECT_TRUE(table.data().unsaved);
  EXPECT_TRUE(table.edited());

  schedule::ToggleGrid(table);
  EXPECT_EQ(table.row(1).grid, row1);
  EXPECT_EQ(table.row(171), PlaceholderRow(ScheduleProfile()));
}

}  // namespace
}  // namespace korveda::testing
