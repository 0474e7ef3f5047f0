// The print-out made from a profile, a table and a print choice alone: its
// pages and headers, BUDGET's totals, SCHEDULE's listing and condensed full
// grid, an empty table's row one, the closing lines that put nothing on
// paper, the padding printing leaves in the table, and the job's name.
#include "table/print_out.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/schedule/schedule.h"
#include "apps/suite_apps.h"
#include "data_file_text.h"
#include "harness.h"

namespace korveda::testing {
namespace {

// The table as a load of the bytes leaves it.
::testing::AssertionResult Loaded(Table& table, const std::string& bytes) {
  // The result carries its own message, so ASSERT_TRUE(Loaded(...)) stops the calling test with
  // the reason. Bytes that do not parse return before Take, and the table then keeps what it held.
  FileContents contents;
  if (!ReadDataFile(table.profile(), bytes, contents)) return ::testing::AssertionFailure() << "not a data file";
  // The contents are moved into the table and must not be read after this. A second load into the
  // same table goes the same way, which the empty-table test uses to put a file without rows over
  // one of 60.
  table.Take(std::move(contents));
  return ::testing::AssertionSuccess();
}

// A data file of `count` rows, every row the same texts, amounts and cells
// (SCHEDULE's cells name their column: "A ", "B " ... "9 ").
std::string SameRows(const AppProfile& profile, int count, const std::vector<std::string>& texts,
                     const std::string& description = "Plan", const std::vector<double>& amounts = {}) {
  // The row number is ignored by all three callbacks, so only the field or column index decides a
  // value. `texts` needs an entry for each text field of the profile, and `amounts` is either
  // empty, giving 0.0 throughout, or long enough for each amount column. Extra entries are
  // harmless: six texts also serve a profile with four fields. The column index counts from 0 and
  // ColumnLabel from 1, hence the + 1.
  DataSet data = TableOf(
      profile, count, [&](int, std::size_t f) { return texts[f]; },
      [&](int, std::size_t a) { return amounts.empty() ? 0.0 : amounts[a]; },
      [](int, std::size_t c) { return std::string(1, schedule::ColumnLabel(static_cast<int>(c) + 1)) + " "; });
  data.file_ref = "AB";
  data.description = description;
  // Padded to 11 characters, the width in which ScheduleKey() expects each key text, with one
  // blank between columns.
  for (int i = 1; i <= profile.key_texts.count; ++i) data.key_texts.push_back(Pad("key" + std::to_string(i), 11));
  return WriteDataFile(profile, data);
}

// Seven lines, each closed by CR LF: title, blank, file line, two blanks, headings, blank. The
// last empty string is the blank line between the headings and the first row, so Rows() can be
// appended directly.
std::string Header(std::string_view title, std::string_view file_line, std::string_view headings) {
  return CrLf({title, "", file_line, "", "", headings, ""});
}

// The four blanks before the first heading stand over the row number, which Rows() prints three
// wide with a blank after it.
const std::string kDecisionHeader =
    Header("DECISION", "FILE REF:   AB    Plan    Updated... 7/6/2025",
           "    Ref Task or action to be completed              For   By    (Y/.) When");
const std::string kRegisterHeader = Header("REGISTER", "FILE REF:   AB    Plan    Updated... 7/6/2025",
                                           "    Ref Number   Rev Description                    Date      Issued to");
// BUDGET words its file line differently from the other three: "File Ref:" and "Updated:" instead
// of "FILE REF:" and "Updated...". The comparison is exact, so the lines cannot share one
// constant.
const std::string kBudgetHeader =
    Header("BUDGET", "File Ref:   AB    Plan    Updated: 7/6/2025",
           "    Reqn  Goods              Supplier   Order      Est     Bud     Val     Rev");
const std::string kScheduleHeader =
    Header("SCHEDULE", "FILE REF:   AB    Plan    Updated... 7/6/2025", "    Ref Programme description       By %   ");
// Goes between pages only, before the next page's header. The end of a print-out has a form feed
// straight after a carriage return instead.
const std::string kPageBreak = "\f\r\n";

// Rows first to last of the same line after their numbers.
std::string Rows(int first, int last, const std::string& line) {
  // Numbers are right-aligned in three places, so 7 becomes "  7 " and 171 becomes "171 ". `line`
  // must not bring its own line end.
  std::string out;
  for (int n = first; n <= last; ++n) out += Right(std::to_string(n), 3) + " " + line + "\r\n";
  return out;
}

// Seven lines counting the two blank ones, the number that decides whether the block still fits
// below the rows of a page. The last line closes with a carriage return and the form feed, without
// a line feed, so this block is already the end of a print-out and BUDGET's expectations do not go
// through ClosedByFormFeed.
std::string BudgetTotals(int estimate, int budget, int value, int revised) {
  return CrLf({"", "", "    TOTALS:", "    Estimate " + Right(std::to_string(estimate), 8),
               "    Budget   " + Right(std::to_string(budget), 8), "    Value    " + Right(std::to_string(value), 8)}) +
         "    Revised  " + Right(std::to_string(revised), 8) + "\r\f";
}

// The twelve key texts run down the columns, four to each, so the first line holds key1, key5 and
// key9.
std::string ScheduleKey() {
  return CrLf({"", "", "KEY:", "key1        key5        key9       ", "key2        key6        key10      ",
               "key3        key7        key11      ", "key4        key8        key12      "});
}

// ---------------------------------------------------------------- the screens' print-outs

// The one test here that runs the program: the print menu is a screen, and
// only its keys say which print-out each choice makes. Driven once per
// choice, it must put on paper what the print-out of the same file does, so
// that the screens and the command line cannot drift apart.
TEST(PrintOut, EveryChoiceOfEveryPrintMenuIsWhatThePrintOutOfTheSameTableSends) {
  // `right_half` has to agree with `keys`: the session finds its half through the keys, as in
  // DRPT, while the direct print-out gets its view from this flag alone.
  struct Choice {
    std::string keys;  // from the main menu
    PrintChoice choice;
    bool right_half = false;
  };
  struct Case {
    const SuiteApp& app;
    std::vector<std::string> texts;
    std::vector<double> amounts;
    std::vector<Choice> choices;
  };
  // The entries of kSuiteApps are taken by position: 0 is BUDGET, 1 SCHEDULE, 2 REGISTER and 3
  // DECISION. The texts follow the order of each profile's fields, and only BUDGET is given
  // amounts, among them a fraction and a negative one. The é takes two bytes, so a width counted
  // in bytes on one side only would show.
  const Case cases[] = {
      {kSuiteApps[0],
       {"Q1", "Nails é", "Acme", "O1"},
       {100.4, 90, -81, 75},
       {{"PT", PrintChoice::ThisTable}, {"PX", PrintChoice::ClosingLinesOnly}}},
      {kSuiteApps[1],
       {"S1", "Dig trench é", "JS", "50"},
       {},
       {{"PT", PrintChoice::ThisTable},
        {"PF", PrintChoice::FullGrid},
        {"DRPT", PrintChoice::ThisTable, true},
        {"PX", PrintChoice::ClosingLinesOnly}}},
      {kSuiteApps[2],
       {"D", "12", "B", "Plan of the site é", "2/2/27", "Site"},
       {},
       {{"PT", PrintChoice::ThisTable}, {"PX", PrintChoice::ClosingLinesOnly}}},
      {kSuiteApps[3],
       {"A1", "Tâche", "JS", "KL", ".", "1/1/27"},
       {},
       {{"PT", PrintChoice::ThisTable}, {"PX", PrintChoice::ClosingLinesOnly}}},
  };
  for (const Case& c : cases)
    // Past the first page, and for BUDGET with its totals on a page of their own.
    for (const int count : {3, 96}) {
      // With 96 rows the second page holds 46, and 46 + 7 lines of totals is 53, past the fifty of
      // a page, so BUDGET's totals move to a third page.
      const AppProfile& profile = c.app.profile();
      const std::string file = SameRows(profile, count, c.texts, "Plan", c.amounts);
      const std::string name = "AB" + std::string(profile.data_extension);
      for (const Choice& choice : c.choices) {
        SCOPED_TRACE(std::string(c.app.name) + " " + std::to_string(count) + " rows, " + choice.keys);
        Session s;
        s.dir().Put(name, file);
        // The file has to be in the session's directory before these keys run, since they pick the
        // application, load AB and only then print.
        s.Run(std::string(1, c.app.key) + " " + Load("AB") + choice.keys);
        // Back at the main menu, the keys were used up and no "Printer not ready" message is
        // waiting for a key. Otherwise the comparison below would be of a print-out that was never
        // finished.
        ASSERT_EQ(MenuLine(s, 21), "MAIN MENU");

        // A second table from the same bytes, sharing nothing with the session, so the two sides
        // agree only if both make the same print-out.
        Table table(profile);
        ASSERT_TRUE(Loaded(table, file));
        // The view is passed for each application, though only SCHEDULE has halves to choose
        // between.
        const CellView view = schedule::ViewOf(choice.right_half ? schedule::Half::Right : schedule::Half::Left);
        CapturePrinter printer;
        const PrintOutcome outcome = SendPrintOut(printer, MakePrintOut(table, choice.choice, view), table);
        EXPECT_TRUE(outcome.printed);
        // Both the bytes and the job descriptions are compared, because title and condensed print
        // travel beside the bytes and could differ while the bytes match.
        EXPECT_EQ(s.printer().jobs(), printer.jobs());
        EXPECT_EQ(s.printer().descriptions(), printer.descriptions());
        // Nothing on paper is no print-out at all (DECISION's, REGISTER's and SCHEDULE's closing lines).
        EXPECT_EQ(printer.jobs().size(), c.app.key == 'B' || choice.choice != PrintChoice::ClosingLinesOnly ? 1u : 0u);
      }
    }
}

// ---------------------------------------------------------------- pages

TEST(PrintOut, RowsRunInPagesOfFiftyEachUnderItsHeaderAndBudgetsTotalsFollow) {
  // The column widths are written out here and not read from the profile, so the expected lines do
  // not move along when a profile changes.
  const std::string decision =
      "R   " + Pad("Task", 43) + " " + Pad("For", 5) + " " + Pad("By", 5) + " Y     " + Pad("1/1/27", 9);
  const std::string reg =
      "D   " + Pad("12", 8) + " B   " + Pad("Plan", 30) + " " + Pad("2/2/27", 9) + " " + Pad("Site", 17);
  // Each amount is right-aligned in seven places with a blank after it, the last one included.
  const std::string budget = Pad("Q1", 5) + " " + Pad("Nails", 18) + " " + Pad("Acme", 10) + " " + Pad("O1", 6) + " " +
                             "      1       2       3       4 ";
  struct Case {
    const SuiteApp& app;
    int count;
    std::string expected;
  };
  const std::string& d = kDecisionHeader;
  const std::string& b = kBudgetHeader;
  // Each row carries the amounts 1, 2, 3 and 4, so n rows add up to n, 2n, 3n and 4n: 43 rows give
  // 43, 86, 129 and 172. These factors belong with the amounts handed to SameRows below.
  auto totals = [](int n) { return BudgetTotals(n, 2 * n, 3 * n, 4 * n); };
  // The counts sit on both sides of each page edge. For BUDGET the edge is 43 rows, as 43 + 7 =
  // 50, and it returns on the second page: 93 rows leave 43 there and the totals fit, 94 leave 44
  // and the totals get a page with a header and no rows.
  const Case cases[] = {
      {kSuiteApps[3], 1, ClosedByFormFeed(d + Rows(1, 1, decision))},
      {kSuiteApps[3], 49, ClosedByFormFeed(d + Rows(1, 49, decision))},
      // A full last page is followed by no header of a page without rows.
      {kSuiteApps[3], 50, ClosedByFormFeed(d + Rows(1, 50, decision))},
      {kSuiteApps[3], 100, ClosedByFormFeed(d + Rows(1, 50, decision) + kPageBreak + d + Rows(51, 100, decision))},
      {kSuiteApps[3], 150,
       ClosedByFormFeed(d + Rows(1, 50, decision) + kPageBreak + d + Rows(51, 100, decision) + kPageBreak + d +
                        Rows(101, 150, decision))},
      {kSuiteApps[2], 50, ClosedByFormFeed(kRegisterHeader + Rows(1, 50, reg))},
      {kSuiteApps[2], 100,
       ClosedByFormFeed(kRegisterHeader + Rows(1, 50, reg) + kPageBreak + kRegisterHeader + Rows(51, 100, reg))},
      {kSuiteApps[3], 51, ClosedByFormFeed(d + Rows(1, 50, decision) + kPageBreak + d + Rows(51, 51, decision))},
      {kSuiteApps[3], 180,
       ClosedByFormFeed(d + Rows(1, 50, decision) + kPageBreak + d + Rows(51, 100, decision) + kPageBreak + d +
                        Rows(101, 150, decision) + kPageBreak + d + Rows(151, 180, decision))},
      {kSuiteApps[2], 51,
       ClosedByFormFeed(kRegisterHeader + Rows(1, 50, reg) + kPageBreak + kRegisterHeader + Rows(51, 51, reg))},
      // The totals block's seven lines fit below 43 rows of a page, not below 44.
      {kSuiteApps[0], 43, b + Rows(1, 43, budget) + totals(43)},
      {kSuiteApps[0], 44, b + Rows(1, 44, budget) + kPageBreak + b + totals(44)},
      {kSuiteApps[0], 50, b + Rows(1, 50, budget) + kPageBreak + b + totals(50)},
      {kSuiteApps[0], 93, b + Rows(1, 50, budget) + kPageBreak + b + Rows(51, 93, budget) + totals(93)},
      {kSuiteApps[0], 94,
       b + Rows(1, 50, budget) + kPageBreak + b + Rows(51, 94, budget) + kPageBreak + b + totals(94)},
  };
  // SCHEDULE has no branch here: its key would fall through to DECISION's six texts, so a case for
  // it needs texts of its own.
  auto texts_of = [](char key) {
    if (key == 'B') return std::vector<std::string>{"Q1", "Nails", "Acme", "O1"};
    if (key == 'R') return std::vector<std::string>{"D", "12", "B", "Plan", "2/2/27", "Site"};
    return std::vector<std::string>{"R", "Task", "For", "By", "Y", "1/1/27"};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.app.name) + " " + std::to_string(c.count));
    Table table(c.app.profile());
    ASSERT_TRUE(Loaded(table, SameRows(c.app.profile(), c.count, texts_of(c.app.key), "Plan", {1, 2, 3, 4})));
    const PrintOut out = MakePrintOut(table, PrintChoice::ThisTable);
    // Compared as lists of lines, so a failure shows the lines and not one long string.
    EXPECT_EQ(SplitLines(out.bytes()), SplitLines(c.expected));
    EXPECT_FALSE(out.condensed());
  }
}

TEST(PrintOut, ScheduleListsEveryRowInOneRunWithItsKeyAndTheFullGridInCondensedPrint) {
  // "JS" fills its two places, while "50" is padded to three and followed by a blank, which makes
  // the two blanks before the first cell.
  const std::string fields = "S1  " + Pad("Dig", 27) + " JS 50  ";
  std::string left, right;
  // SameRows writes each column's own label into its cells, so a cell printed under the wrong
  // column, or a half starting anywhere but at column 1 or 19, changes the line.
  for (int c = 1; c <= 18; ++c) left += std::string(1, schedule::ColumnLabel(c)) + " ";
  for (int c = 19; c <= 36; ++c) right += std::string(1, schedule::ColumnLabel(c)) + " ";
  struct Case {
    const char* what;
    PrintChoice choice;
    bool right_half;
    std::string expected;
    bool condensed;
  };
  const std::string& h = kScheduleHeader;
  // 171 rows would fill more than three pages of fifty, yet one header and no page break are
  // expected. The full grid is asked for with the right half in view and must still print both
  // halves, left first. Its closing code stands on a line of its own after the key, so the ending
  // is spelled out instead of coming from ClosedByFormFeed.
  const Case cases[] = {
      {"the left half", PrintChoice::ThisTable, false,
       ClosedByFormFeed(h + Rows(1, 171, fields + left) + ScheduleKey()), false},
      {"the right half", PrintChoice::ThisTable, true,
       ClosedByFormFeed(h + Rows(1, 171, fields + right) + ScheduleKey()), false},
      // The control codes switch condensed print on a raw queue; the job says so to a page printer.
      {"the full grid", PrintChoice::FullGrid, true,
       "\x0f\r\n" + h + Rows(1, 171, fields + left + right) + ScheduleKey() + "\x12\r\f", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table(ScheduleProfile());
    ASSERT_TRUE(Loaded(table, SameRows(ScheduleProfile(), 171, {"S1", "Dig", "JS", "50"})));
    const CellView view = schedule::ViewOf(c.right_half ? schedule::Half::Right : schedule::Half::Left);
    const PrintOut out = MakePrintOut(table, c.choice, view);
    EXPECT_EQ(SplitLines(out.bytes()), SplitLines(c.expected));
    EXPECT_EQ(out.condensed(), c.condensed);
    CapturePrinter printer;
    SendPrintOut(printer, out, table);
    // An assertion and not an expectation, because the next line reads element 0.
    ASSERT_EQ(printer.descriptions().size(), 1u);
    EXPECT_EQ(printer.descriptions()[0], (PrintJob{"KORVEDA SCHEDULE AB", c.condensed}));
  }
}

// ---------------------------------------------------------------- an empty table

TEST(PrintOut, AnEmptyTablePrintsItsRowOneAndNothingOfAnEarlierTable) {
  struct Case {
    const SuiteApp& app;
    std::string expected;
  };
  // The reference is four wide, then come four blanks, the description and four more blanks. With
  // an empty description that leaves eight blanks in a row.
  auto file_line = [](std::string_view ref_label, std::string_view updated_label) {
    return std::string(ref_label) + "  AB        " + std::string(updated_label) + "7/6/2025";
  };
  const std::string framework = file_line("FILE REF: ", "Updated... ");
  // Although the file has no rows, a row numbered 1 is expected, with a dot in each text field and
  // cell, padded to its width, and 0 for each amount.
  const Case cases[] = {
      {kSuiteApps[0], Header("BUDGET", file_line("File Ref: ", "Updated: "),
                             "    Reqn  Goods              Supplier   Order      Est     Bud     Val     Rev") +
                          "  1 .     " + Pad(".", 18) + " " + Pad(".", 10) + " " + Pad(".", 6) + " " +
                          Repeat("      0 ", 4) + "\r\n" + BudgetTotals(0, 0, 0, 0)},
      {kSuiteApps[1], Header("SCHEDULE", framework, "    Ref Programme description       By %   ") + "  1 .   " +
                          Pad(".", 27) + " .  .   " + Repeat(". ", 18) + "\r\n" +
                          CrLf({"", "", "KEY:", "key1        key5        key9       ",
                                "key2        key6        key10      ", "key3        key7        key11      "}) +
                          "key4        key8        key12      \r\f"},
      {kSuiteApps[2],
       Header("REGISTER", framework, "    Ref Number   Rev Description                    Date      Issued to") +
           "  1 .   " + Pad(".", 8) + " .   " + Pad(".", 30) + " " + Pad(".", 9) + " " + Pad(".", 17) + "\r\f"},
      {kSuiteApps[3],
       Header("DECISION", framework, "    Ref Task or action to be completed              For   By    (Y/.) When") +
           "  1 .   " + Pad(".", 43) + " .     .     .     " + Pad(".", 9) + "\r\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app.name);
    const AppProfile& profile = c.app.profile();
    Table table(profile);
    // Sixty rows of "old" with amounts of 5 go in first. Anything the second load left behind
    // would show as that text, as further rows or as totals of 300.
    ASSERT_TRUE(Loaded(table, SameRows(profile, 60, std::vector<std::string>(6, "old"), "Old", {5, 5, 5, 5})));
    ASSERT_TRUE(Loaded(table, SameRows(profile, 0, {}, "")));
    for (const PrintChoice choice : {PrintChoice::ThisTable, PrintChoice::FullGrid}) {
      // Only SCHEDULE offers the full grid, so the other applications skip that choice.
      if (choice == PrintChoice::FullGrid && c.app.key != 'S') continue;
      const std::string bytes = MakePrintOut(table, choice).bytes();
      if (choice == PrintChoice::FullGrid) {
        // The line ends on both sides are part of the search, so the row must have exactly 36
        // cells. The rest of the print-out is not looked at for this choice.
        EXPECT_NE(bytes.find("\r\n  1 .   " + Pad(".", 27) + " .  .   " + Repeat(". ", 36) + "\r\n"),
                  std::string::npos);
        continue;
      }
      EXPECT_EQ(SplitLines(bytes), SplitLines(c.expected));
    }
  }
}

// ---------------------------------------------------------------- nothing on paper

TEST(PrintOut, TheClosingLinesAloneAreSentOnlyWhenTheyPutSomethingOnPaper) {
  struct Case {
    const SuiteApp& app;
    int count;
    std::string bytes;  // the print-out
    std::string sent;   // the job, or nothing
  };
  // For DECISION, REGISTER and SCHEDULE the closing lines are a bare form feed, which would only
  // eject a blank sheet, so no job is expected. BUDGET always has its totals to print. At 44 rows
  // the print-out begins with a page break, and the job must be the same bytes without those first
  // three.
  const Case cases[] = {
      {kSuiteApps[3], 3, "\f", ""},
      {kSuiteApps[2], 3, "\f", ""},
      {kSuiteApps[1], 3, "\f", ""},
      {kSuiteApps[0], 3, BudgetTotals(3, 6, 9, 12), BudgetTotals(3, 6, 9, 12)},
      // The totals need a page of their own: the paper is at the top of a
      // sheet already, so the job starts with the header, not a blank sheet.
      {kSuiteApps[0], 44, kPageBreak + kBudgetHeader + BudgetTotals(44, 88, 132, 176),
       kBudgetHeader + BudgetTotals(44, 88, 132, 176)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.app.name) + " " + std::to_string(c.count));
    const AppProfile& profile = c.app.profile();
    Table table(profile);
    ASSERT_TRUE(Loaded(table, SameRows(profile, c.count, std::vector<std::string>(6, "x"), "Plan", {1, 2, 3, 4})));
    const PrintOut out = MakePrintOut(table, PrintChoice::ClosingLinesOnly);
    EXPECT_EQ(out.bytes(), c.bytes);
    CapturePrinter printer;
    int told = 0;
    const PrintOutcome outcome = SendPrintOut(printer, out, table, [&told] { ++told; });
    // True also when nothing was sent: `printed` says that nothing failed, not that paper came
    // out.
    EXPECT_TRUE(outcome.printed);
    // An empty `sent` means no job at all, which is different from one job without bytes.
    EXPECT_EQ(printer.jobs(), c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent});
    EXPECT_EQ(told, c.sent.empty() ? 0 : 1) << "the hook runs just before bytes go, and only then";
  }
}

// ---------------------------------------------------------------- what printing leaves in the table

TEST(PrintOut, PrintingPadsEveryPrintedRowInTheTableAsShowingDoes) {
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile& profile = app.profile();
    const bool schedule = app.key == 'S';
    for (const PrintChoice choice : {PrintChoice::ThisTable, PrintChoice::FullGrid}) {
      if (choice == PrintChoice::FullGrid && !schedule) continue;
      SCOPED_TRACE(std::string(app.name) + (choice == PrintChoice::FullGrid ? " full" : ""));
      Table table(profile);
      // 120 rows reach a third page in the paged print-outs, so padding that stopped after the
      // first page would be caught.
      ASSERT_TRUE(Loaded(table, SameRows(profile, 120, std::vector<std::string>(6, "é"))));
      // Cells as a file may hold them: one character, not padded yet.
      for (int r = 1; r <= 120; ++r)
        for (std::string& cell : table.row(r).grid) cell = cell.substr(0, 1);
      // The print-out alone leaves the table as it was; the print menu's padding step pads it.
      const std::string unpadded = WriteDataFile(profile, table.data());
      // The result is dropped on purpose: only the effect on the table matters, and the file bytes
      // before and after must be equal. PadPrinted is the separate step that changes the table,
      // and it needs the same choice to pad the same cells.
      MakePrintOut(table, choice);
      ASSERT_EQ(WriteDataFile(profile, table.data()), unpadded);
      PadPrinted(table, choice);
      // The check reads the table back through the file format, so it covers what a save after
      // printing would hold.
      FileContents saved;
      ASSERT_TRUE(ReadDataFile(profile, WriteDataFile(profile, table.data()), saved));
      for (int r = 1; r <= 120; ++r) {
        // Rows in the file contents count from 0, those of the table from 1.
        const Row& row = saved.rows[static_cast<std::size_t>(r - 1)];
        // Widths count characters, not bytes: in a field 43 wide, é is followed by 42 blanks,
        // which makes 44 bytes.
        for (std::size_t f = 0; f < row.text.size(); ++f)
          ASSERT_EQ(row.text[f], "é" + std::string(static_cast<std::size_t>(profile.text_widths[f]) - 1, ' '))
              << "row " << r << " field " << f;
        // No view is given to PadPrinted, so the shown half is the left one: indexes 0 to 17,
        // columns 1 to 18. Cells there grow to two bytes, and the others keep the single byte they
        // were cut to above.
        for (std::size_t c = 0; c < row.grid.size(); ++c) {
          // T)his prints, and pads, the shown half alone.
          const bool printed = choice == PrintChoice::FullGrid || c < 18;
          ASSERT_EQ(row.grid[c].size(), printed ? 2u : 1u) << "row " << r << " column " << c + 1;
        }
      }
    }
  }
}

// ---------------------------------------------------------------- the job

TEST(PrintOut, TheJobIsNamedAfterTheApplicationAndTheReferenceWithoutItsBlanks) {
  struct Case {
    std::string reference;
    std::string title;
  };
  // Blanks go from the ends only: the one inside " A B" stays. A reference of nothing but blanks
  // must not leave a trailing blank after the application's name.
  const Case cases[] = {
      {"  AB", "KORVEDA REGISTER AB"},
      {"None", "KORVEDA REGISTER None"},
      {" A B", "KORVEDA REGISTER A B"},
      {"    ", "KORVEDA REGISTER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.reference + "\"");
    Table table(RegisterProfile());
    // Set directly instead of through a file, so the blanks reach the title exactly as written
    // here.
    table.data().file_ref = c.reference;
    for (const bool condensed : {false, true}) EXPECT_EQ(PrintJobFor(table, condensed), (PrintJob{c.title, condensed}));
    CapturePrinter printer;
    // The table has no rows loaded, but T)his still prints row one, so a job goes out and has a
    // description to compare.
    SendPrintOut(printer, MakePrintOut(table, PrintChoice::ThisTable), table);
    EXPECT_EQ(printer.descriptions(), (std::vector<PrintJob>{{c.title, false}}));
  }
}

}  // namespace
}  // namespace korveda::testing
