// BUDGET from the title screen: its amounts on the page, in the data file
// and on paper, the totals panel, the update menus with the estimate guard,
// sorting and the print-out with its totals block.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "apps/budget/totals.h"
#include "data_file_text.h"
#include "framework/areas.h"
#include "harness.h"

namespace korveda::testing {
namespace {

// B starts BUDGET; the next key leaves its help page.
std::string Budget(std::string_view keys) { return "B " + std::string(keys); }

// A number longer than the width comes back whole, not cut: Num(10000000, 7) has eight characters,
// which is how RowLine can grow past 79. It takes a long, so figures beyond that range have to be
// spelled out as text by the test that needs them.
std::string Num(long n, std::size_t width) { return Right(std::to_string(n), width); }

// The defaults describe an untouched row, a full stop in each text and 0 in each amount, so
// BudgetRow{} is the expected look of a blank row. Tests fill it by position, so the field order
// matters. The amounts are whole numbers: a row describes what is shown or saved, not a fraction
// the program may hold.
struct BudgetRow {
  std::string req = ".", goods = ".", supplier = ".", order = ".";
  long est = 0, bud = 0, val = 0, rev = 0;
};

// A data file as the program writes it, texts as given.
std::string BudgetFile(std::string_view file_ref, const std::vector<BudgetRow>& rows, std::string_view description = "",
                       std::string_view date = "22\r\n12\r\n2026") {
  // The date argument has line ends between day, month and year but none after the year, so one is
  // added before the text is split. The default date equals the day a plain Session stamps on
  // updates, 22/12/2026.
  DataFileText file{Right(file_ref, 4), {}, std::string(description), SplitLines(std::string(date) + "\r\n")};
  for (const BudgetRow& row : rows) {
    file.rows.push_back({row.req, row.goods, row.supplier, row.order});
    // After the four texts come the amounts, one to a line and padded to six characters, so 1500
    // becomes "  1500". A row therefore takes eight lines of the file, a number the line counts
    // further down depend on.
    for (long amount : {row.est, row.bud, row.val, row.rev}) file.rows.back().push_back(Num(amount, 6));
  }
  return file.Bytes();
}

// Row n as on screen and paper: 79 characters.
std::string RowLine(int n, const BudgetRow& row) {
  // The number, the texts and their blanks fill 47 characters: 4 + 6 + 19 + 11 + 7. Four amounts
  // of 7 + 1 follow, which makes 79. Counted from 0, the estimate thus begins at 47 and the budget
  // at 55, the offsets that the tests pass to substr.
  return Num(n, 3) + " " + Pad(row.req, 5) + " " + Pad(row.goods, 18) + " " + Pad(row.supplier, 10) + " " +
         Pad(row.order, 6) + " " + Num(row.est, 7) + " " + Num(row.bud, 7) + " " + Num(row.val, 7) + " " +
         Num(row.rev, 7) + " ";
}

// Each amount heading ends above the last digit of its column: "Est" ends at offset 53, as does
// the seven-character estimate that begins at 47. The line is 78 characters long, one less than a
// row, because a row has a blank after its last amount.
const std::string kHeadingLine = std::string("    ") + "Reqn  " + "Goods              " + "Supplier   " + "Order " +
                                 "     Est" + "     Bud" + "     Val" + "     Rev";

// The texts all stay within their columns for the counts used here, up to 120, so no expected row
// depends on how a long text is cut.
std::vector<BudgetRow> NumberedRows(int count) {
  std::vector<BudgetRow> rows;
  for (int i = 1; i <= count; ++i) {
    // Row 4, for example, is "R4", "Goods item 4", "Brick Co", "PO4", 400, 360, 321, -20. The four
    // amounts follow different formulas, so a total taken from the wrong column shows, and every
    // fourth revised amount is negative so that signs are covered too.
    rows.push_back({"R" + std::to_string(i), "Goods item " + std::to_string(i), i % 3 == 0 ? "Acme" : "Brick Co",
                    "PO" + std::to_string(i), 100L * i, 90L * i, 80L * i + 1, i % 4 == 0 ? -5L * i : 75L * i});
  }
  return rows;
}

// Expected totals of whole amounts. Where a test types fractions, it gives the rounded total
// itself, since adding rounded rows could give a different figure.
struct Sums {
  long est = 0, bud = 0, val = 0, rev = 0;
};

// Both ends are included and count from 1; first must not be 0, as i - 1 would wrap round. A last
// beyond the table stops at its end. For NumberedRows(3), rows 1 to 3, the sums are 600, 540, 483
// and 450.
Sums SumOf(const std::vector<BudgetRow>& rows, std::size_t first, std::size_t last) {
  Sums s;
  for (std::size_t i = first; i <= last && i <= rows.size(); ++i) {
    const BudgetRow& r = rows[i - 1];
    s.est += r.est;
    s.bud += r.bud;
    s.val += r.val;
    s.rev += r.rev;
  }
  return s;
}

// The totals panel's four lines, its title beside its values, blanks kept.
std::vector<std::string> Panel(const Session& s) {
  return s.Lines({kTotalsTitleArea.left, kTotalsTitleArea.top, kTotalsValuesArea.right, kTotalsValuesArea.top + 3},
                 true);
}

// A line is 9 columns of title and 21 of value: an 11-character label, the number in 8 and two
// blanks. Those two blanks are what let a ten-digit total still fit. With 50 columns of menu to
// its left it completes the 80 of the screen, and PanelOf({}) is the panel with four zeros.
std::vector<std::string> PanelOf(const Sums& s) {
  return {Pad("TOTALS:", 9) + "  Estimate " + Num(s.est, 8) + "  ", Pad("", 9) + "  Budget   " + Num(s.bud, 8) + "  ",
          Pad("", 9) + "  Value    " + Num(s.val, 8) + "  ", Pad("", 9) + "  Revised  " + Num(s.rev, 8) + "  "};
}

// ---------------------------------------------------------------- paper

// A page break; the form feed that ends a print-out has no line end after it.
const std::string kPageBreak = "\f\r\n";

// The header takes seven lines, blank ones included, and is repeated in full at the top of each
// new page. The reference is right-aligned in four characters here, as it is in the data file.
std::string PrintHeader(std::string_view file_ref, std::string_view description, std::string_view date) {
  return "BUDGET\r\n\r\nFile Ref: " + Right(file_ref, 4) + "    " + std::string(description) +
         "    Updated: " + std::string(date) + "\r\n\r\n\r\n" + kHeadingLine + "\r\n\r\n";
}

// Rows keep their table numbers across pages, so the second page starts with 51 and not with 1.
// Both ends count from 1 and are included; rows must hold at least last entries, since the index
// is not checked.
std::string PrintRows(const std::vector<BudgetRow>& rows, int first, int last) {
  std::string out;
  for (int n = first; n <= last; ++n) out += RowLine(n, rows[static_cast<std::size_t>(n - 1)]) + "\r\n";
  return out;
}

// The block needs seven lines: two blank ones, the title and four figures. That height decides
// whether it still fits under the last row. Its final line ends in a carriage return and a form
// feed with no line feed, so nothing can follow it on the page.
std::string TotalsBlock(const Sums& s) {
  return "\r\n\r\n    TOTALS:\r\n    Estimate " + Num(s.est, 8) + "\r\n    Budget   " + Num(s.bud, 8) +
         "\r\n    Value    " + Num(s.val, 8) + "\r\n    Revised  " + Num(s.rev, 8) + "\r\f";
}

// ---------------------------------------------------------------- entry and screen

TEST(Budget, FirstScreenShowsPageTotalsAndMainMenu) {
  Session s;
  s.Run(Budget(""));
  // The title takes the first 59 columns and the file reference the last 21, which is why other
  // tests read the reference with substr(59). A table that has not been named shows "None".
  EXPECT_EQ(s.Line(1), Pad("BUDGET", 59) + Pad("      FILE REF: None", 21));
  EXPECT_EQ(s.Line(2), std::string(80, ' '));
  EXPECT_EQ(s.Line(3), Pad(kHeadingLine, 80));
  EXPECT_EQ(kHeadingLine.size(), 78u);
  EXPECT_EQ(s.Line(4), std::string(80, ' '));
  for (int r = 1; r <= 15; ++r) {
    EXPECT_EQ(s.Line(4 + r), Pad(RowLine(r, BudgetRow{}), 80)) << r;
    // In the Bright text a '#' marks a bright column and a '.' a normal one. The row number and
    // the blank after it are bright, the first four columns; the data is not.
    EXPECT_EQ(s.Bright(4 + r), std::string(4, '#') + std::string(76, '.')) << r;
  }
  // This checks the helper rather than the screen: if RowLine drifted from 79 characters, the
  // fixed offsets used in later tests would no longer point at the amounts.
  EXPECT_EQ(RowLine(1, {}).size(), 79u);
  EXPECT_EQ(s.Line(20), std::string(80, ' '));
  const std::vector<std::string> menu = {"MAIN MENU", "F)ile        S)ort", "D)isplay     P)rint",
                                         "U)pdate      Q)uit"};
  const std::vector<std::string> panel = PanelOf({});
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(s.Line(21 + i), Pad(menu[static_cast<std::size_t>(i)], 50) + panel[static_cast<std::size_t>(i)]);
  EXPECT_EQ(s.Line(25), std::string(80, ' '));
  // The nine letters of the menu title are bright, then 41 normal columns lead up to column 50,
  // where the seven characters of "TOTALS:" are bright and the other 23 are not.
  EXPECT_EQ(s.Bright(21), std::string(9, '#') + std::string(41, '.') + std::string(7, '#') + std::string(23, '.'));
  EXPECT_EQ(s.Bright(22), std::string(80, '.'));
}

TEST(Budget, MenusKeepTheirAreaAndLeaveTheTotalsPanelAlone) {
  struct Case {
    const char* keys;
    std::vector<std::string> lines;
    // Columns count from 1 and the cursor waits one blank after the title, so the value is the
    // title's length plus 2: "UPDATE MENU" has 11 letters and gives 13, "SORT MENU" has 9 and
    // gives 11.
    int cursor_column;
  };
  const Case cases[] = {
      {"U", {"UPDATE MENU", "A)ll          N)ame", "H)eadings     D)elete", "V)alues       M)enu"}, 13},
      {"UH", {"UPDATE MENU", "R)equisition     O)rder", "G)oods           M)enu", "S)upplier"}, 13},
      {"UV", {"UPDATE MENU", "E)stimate     R)evison", "B)udget       M)enu", "V)alue"}, 13},
      {"S", {"SORT MENU", "R)equisition     O)rder", "G)oods           M)enu", "S)upplier"}, 11},
      {"P", {"PRINT MENU", "T)his", "M)enu", ""}, 12},
      {"F", {"FILE MENU", "L)oad      R)estore", "S)ave      M)enu", "C)lear"}, 11},
      {"D", {"DISPLAY MENU", "U)p", "D)own", "M)enu"}, 14},
  };
  for (const Case& c : cases) {
    Session s;
    // A figure in the panel first, so that clearing it would show.
    s.Run(Budget("UVE1<ret>25<ret>" + std::string(c.keys)));
    const std::vector<std::string> panel = PanelOf({25, 0, 0, 0});
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.Line(21 + i), Pad(c.lines[static_cast<std::size_t>(i)], 50) + panel[static_cast<std::size_t>(i)])
          << c.keys << " line " << i;
    }
    EXPECT_EQ(s.Line(25), std::string(80, ' ')) << c.keys;
    // The comparison runs one column past the title, so a highlight left over from a longer title
    // before it would be caught.
    EXPECT_EQ(s.Bright(21).substr(0, c.lines[0].size() + 1), std::string(c.lines[0].size(), '#') + ".") << c.keys;
    EXPECT_EQ(s.CursorRow(), 21) << c.keys;
    EXPECT_EQ(s.CursorColumn(), c.cursor_column) << c.keys;
  }
}

TEST(Budget, RowsBeyondTheRowCountAreShownButNotTotalled) {
  Session s;
  s.Run(Budget("DUDDDDDD"));
  // Row 31 is at the top of the page while nothing has been entered, so moving about the table
  // must not make the rows it displays count as data.
  EXPECT_EQ(s.Line(5).substr(0, 4), " 31 ");
  EXPECT_EQ(Panel(s), PanelOf({}));
}

// ---------------------------------------------------------------- totals

TEST(Budget, TotalsAddTheAmountsAsHeldNotAsShown) {
  Session s;
  // Each row holds 10.4 and shows 10, but the panel rounds only the sum: 10.4 + 10.4 = 20.8, shown
  // as 21. Adding the figures as displayed would give 20.
  s.Run(Budget("UVE1<ret>10.4<ret>UVE2<ret>10.4<ret>"));
  EXPECT_EQ(s.Line(5).substr(47, 7), "     10");
  EXPECT_EQ(s.Line(6).substr(47, 7), "     10");
  EXPECT_EQ(Panel(s), PanelOf({21, 0, 0, 0}));
  // The file holds whole numbers: after a save and a load the total is 20.
  s.Run("FS " + Load("None"));
  // Only the start of the file is compared, up to the first row's estimate: the reference, the row
  // count in three characters, four padded texts and the rounded amount. An unnamed table is saved
  // under "None", hence the file name.
  const std::string start = CrLf({"None", "  2", Pad(".", 5), Pad(".", 18), Pad(".", 10), Pad(".", 6), "    10"});
  EXPECT_EQ(s.dir().Get("None.BUD").substr(0, start.size()), start);
  EXPECT_EQ(s.Line(5).substr(47, 7), "     10");
  EXPECT_EQ(Panel(s), PanelOf({20, 0, 0, 0}));
}

// The keys are split so that the test can look at the panel halfway. The estimate of 1500 has
// already been typed when Budget is prompted for, yet the panel still shows zeros until the
// revised amount completes the row.
TEST(Budget, TotalsChangeAfterAnUpdateButNotDuringIt) {
  Session s;
  s.Run(Budget("UA1<ret>R1<ret>Cement<ret>Brick Co<ret>PO1<ret>y1500<ret>"));
  EXPECT_EQ(MenuLine(s, 23), "Enter Budget: [       ]");
  EXPECT_EQ(Panel(s), PanelOf({}));
  s.Run("1450<ret>1400<ret>-25<ret>");
  EXPECT_EQ(s.Line(5), Pad(RowLine(1, {"R1", "Cement", "Brick Co", "PO1", 1500, 1450, 1400, -25}), 80));
  EXPECT_EQ(Panel(s), PanelOf({1500, 1450, 1400, -25}));
  // The half in 50.5 shows up twice: row 3 displays 51, and the budget total is 1450 + 50.5 =
  // 1500.5, which rounds away from zero to 1501.
  s.Run("UVB3<ret>50.5<ret>");
  EXPECT_EQ(s.Line(7), Pad(RowLine(3, {".", ".", ".", ".", 0, 51, 0, 0}), 80));
  EXPECT_EQ(Panel(s), PanelOf({1500, 1501, 1400, -25}));
  // A sort moves whole rows and changes no total.
  s.Run("SRu");
  // A full stop sorts before the letter R, so the two rows without a requisition come first. They
  // are equal in that column and keep their order: the blank row 2 before row 3 with its 51. The
  // numbers at the left belong to the position and do not move with the rows.
  EXPECT_EQ(s.Line(5), Pad(RowLine(1, {}), 80));
  EXPECT_EQ(s.Line(6), Pad(RowLine(2, {".", ".", ".", ".", 0, 51, 0, 0}), 80));
  EXPECT_EQ(s.Line(7), Pad(RowLine(3, {"R1", "Cement", "Brick Co", "PO1", 1500, 1450, 1400, -25}), 80));
  EXPECT_EQ(Panel(s), PanelOf({1500, 1501, 1400, -25}));
}

TEST(Budget, TotalsCountRowsOneToRowCountOnly) {
  Session s;
  // The longer file is loaded first so that leftovers of it would show after the second load. The
  // blank middle row of TRI counts as one of its three rows and adds nothing to the sums.
  s.dir().Put("FIVE.BUD", BudgetFile("FIVE", NumberedRows(5)));
  s.dir().Put("TRI.BUD",
              BudgetFile("TRI", {{"A", "B", "C", "D", 1, 2, 3, 4}, {}, {"E", "F", "G", "H", 10, 20, 30, 40}}));
  s.Run(Budget(Load("FIVE")));
  EXPECT_EQ(Panel(s), PanelOf(SumOf(NumberedRows(5), 1, 5)));
  s.Run(Load("TRI"));
  // Rows 4 and 5 of the longer file are gone: a load replaces the whole table.
  EXPECT_EQ(s.Line(8), Pad(RowLine(4, {}), 80));
  EXPECT_EQ(s.Line(9), Pad(RowLine(5, {}), 80));
  EXPECT_EQ(Panel(s), PanelOf({11, 22, 33, 44}));
  // Deleting the rows down to RowCount 0 leaves four zeros.
  s.Run("UD1<ret>UD1<ret>UD1<ret>");
  // Row 1 is named each time because a delete moves the rows below it up; three deletes at the
  // same number empty a table of three rows.
  EXPECT_EQ(Panel(s), PanelOf({}));
  EXPECT_EQ(s.Line(5).substr(0, 4), "  1 ");
}

TEST(Budget, DeletingTheOnlyRowLeavesZeroTotals) {
  Session s;
  s.Run(Budget("UVE1<ret>100<ret>UD1<ret>"));
  EXPECT_EQ(Panel(s), PanelOf({}));
  // The deleted row returns to full stops and zeros, the same as one that was never filled in.
  EXPECT_EQ(s.Line(5), Pad(RowLine(1, {}), 80));
}

// ---------------------------------------------------------------- updates

TEST(Budget, EstimateGuardOpensOnlyOnALowerCaseY) {
  struct Case {
    const char* key;
    bool asks;
  };
  // Besides the one key that opens the entry, the cases cover its capital and the return key, both
  // of which a more lenient question might accept. They all have to keep the estimate.
  for (const Case& c : {Case{"y", true}, Case{"n", false}, Case{"N", false}, Case{"Y", false}, Case{"<ret>", false}}) {
    Session s;
    // Row 3 gets an estimate of 77 first. A guard that wrongly cleared the amount would then show
    // 0 and not 77, which a blank row could not reveal.
    s.Run(Budget("UVE3<ret>77<ret>UA3<ret>R3<ret>Bricks<ret>Acme<ret>PO3<ret>"));
    EXPECT_EQ(s.Line(23).substr(0, 41), Pad("Change Estimate (y/n)? ", 41)) << c.key;
    EXPECT_EQ(s.CursorRow(), 23) << c.key;
    // The question with its trailing blank is 23 characters long, so the cursor stands in column
    // 24.
    EXPECT_EQ(s.CursorColumn(), 24) << c.key;
    s.Run(c.key);
    // The key is not echoed: the next prompt takes the question's line.
    EXPECT_EQ(s.Line(23).substr(0, 41), Pad(c.asks ? "Enter Estimate: [       ]" : "Enter Budget: [       ]", 41))
        << c.key;
    // The cursor stands on the first place inside the bracket: "Enter Estimate: [" has 17
    // characters and gives column 18, "Enter Budget: [" has 15 and gives 16.
    EXPECT_EQ(s.CursorColumn(), c.asks ? 18 : 16) << c.key;
    // The 500 is typed only where the estimate is prompted for. If the program took an estimate
    // after a refusal as well, the 10 would land there and each later amount would be one column
    // off.
    s.Run(std::string(c.asks ? "500<ret>" : "") + "10<ret>20<ret>30<ret>");
    const long estimate = c.asks ? 500 : 77;
    EXPECT_EQ(s.Line(7), Pad(RowLine(3, {"R3", "Bricks", "Acme", "PO3", estimate, 10, 20, 30}), 80)) << c.key;
    EXPECT_EQ(Panel(s), PanelOf({estimate, 10, 20, 30})) << c.key;
  }
}

TEST(Budget, AllWithEmptyEntriesClearsTheTextsAndLaterAmountsAndStampsTheDate) {
  Session s;
  s.dir().Put("OLD.BUD", BudgetFile("OLD", {{"R1", "Cement", "Brick Co", "PO1", 1500, 1450, 1400, 1475}}, "Depot",
                                    "7\r\n3\r\n1991"));
  s.Run(Budget(Load("OLD")));
  EXPECT_EQ(s.Line(1), Pad("Depot    Updated... 7/3/1991", 59) + Pad("      FILE REF:  OLD", 21));
  // Four empty texts, then n to keep the estimate, then three empty amounts. An empty text is
  // stored as empty and does not fall back to the full stop of a new row, and an empty amount
  // becomes 0.
  s.Run("UA1<ret><ret><ret><ret><ret>n<ret><ret><ret>");
  EXPECT_EQ(s.Line(5), Pad(RowLine(1, {"", "", "", "", 1500, 0, 0, 0}), 80));
  // The loaded file was dated 7/3/1991. The update replaces that with the session's own day, while
  // the description "Depot" stays.
  EXPECT_EQ(s.Line(1).substr(0, 31), "Depot    Updated... 22/12/2026 ");
  EXPECT_EQ(Panel(s), PanelOf({1500, 0, 0, 0}));
}

TEST(Budget, EachFieldHasItsOwnPromptAndEntryLength) {
  struct Case {
    const char* menu;
    const char* prompt;
    int column;
    const char* entry;
    BudgetRow row;  // row 2 afterwards
  };
  // Entries stop at the width of their field: "R1234567" is cut to "R1234", and "12345678" to the
  // seven digits 1234567. The amounts also cover a power of ten, a half that shows as 13 and
  // leading blanks before a minus sign.
  const Case cases[] = {
      {"HR", "Enter Requisition: [     ]", 21, "R1234567", {"R1234", ".", ".", "."}},
      {"HG", "Enter Goods: [                  ]", 15, "Portland cement bags", {".", "Portland cement ba", ".", "."}},
      {"HS", "Enter Supplier: [          ]", 18, "Brick Co Ltd", {".", ".", "Brick Co L", "."}},
      {"HO", "Enter Order: [      ]", 15, "PO12345", {".", ".", ".", "PO1234"}},
      {"VE", "Enter Estimate: [       ]", 18, "1.5E3", {".", ".", ".", ".", 1500, 0, 0, 0}},
      {"VB", "Enter Budget: [       ]", 16, "12.5", {".", ".", ".", ".", 0, 13, 0, 0}},
      {"VV", "Enter Value: [       ]", 15, "12345678", {".", ".", ".", ".", 0, 0, 1234567, 0}},
      {"VR", "Enter Revision: [       ]", 18, "  -42", {".", ".", ".", ".", 0, 0, 0, -42}},
  };
  for (const Case& c : cases) {
    Session s;
    s.Run(Budget("U" + std::string(c.menu) + "2<ret>"));
    EXPECT_EQ(MenuLine(s, 21), "Updating data...") << c.menu;
    EXPECT_EQ(MenuLine(s, 22), "Enter Row no: [2  ]") << c.menu;
    EXPECT_EQ(s.Line(23).substr(0, 41), Pad(c.prompt, 41)) << c.menu;
    EXPECT_EQ(s.CursorRow(), 23) << c.menu;
    EXPECT_EQ(s.CursorColumn(), c.column) << c.menu;
    s.Run(std::string(c.entry) + "<ret>");
    EXPECT_EQ(s.Line(6), Pad(RowLine(2, c.row), 80)) << c.menu;
    EXPECT_EQ(Panel(s), PanelOf({c.row.est, c.row.bud, c.row.val, c.row.rev})) << c.menu;
  }
}

TEST(Budget, AHugeAmountIsWrittenWithAllItsDigitsAndReadBack) {
  Session s;
  s.Run(Budget("UVR1<ret>-1e300<ret>FS "));
  // The amount line holds the exact digits of the double nearest to -10^300.
  const std::string file = s.dir().Get("None.BUD");
  const std::size_t start = file.find("\r\n-1000000000000000052504760255204420248704468581108");
  ASSERT_NE(start, std::string::npos);
  // start points at the line end before the amount, so the search for the next one begins two
  // characters later; otherwise it would find the same line end again.
  const std::size_t end = file.find("\r\n", start + 2);
  // The 302 characters are a minus sign and the 301 digits of a number of the size of 10 to the
  // power 300. The width of six in the file is a minimum and cuts nothing.
  EXPECT_EQ(end - start - 2, 302u);
  // The revised amount is the last of the only row, so the empty description line and the three
  // date lines follow it directly.
  EXPECT_EQ(file.substr(end), "\r\n\r\n22\r\n12\r\n2026\r\n");
  // Loading and saving again must give the same bytes: the digits written are exact, so reading
  // them yields the same double and writing that yields the same digits.
  s.Run(Load("None") + "FS ");
  EXPECT_EQ(s.dir().Get("None.BUD"), file);
  EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
}

TEST(Budget, AmountEntriesThatAreNoNumberStoreZero) {
  for (const char* entry : {"", "12 ", "12a", "1,50", ",500", "0,500", ".5", "abc"}) {
    Session s;
    // The budget is set to 500 first, so the 0 afterwards proves that the bad entry was stored as
    // zero and not merely ignored.
    s.Run(Budget("UVB1<ret>500<ret>UVB1<ret>" + std::string(entry) + "<ret>"));
    EXPECT_EQ(s.Line(5).substr(55, 7), "      0") << '"' << entry << '"';
    EXPECT_EQ(Panel(s), PanelOf({})) << '"' << entry << '"';
  }
}

TEST(Budget, AmountsTypedWithGroupingCommasAreTheirNumbers) {
  Session s;
  // The row already holds 1500 when the form with the comma is typed. If that were taken for no
  // number, the estimate would drop to 0.
  s.Run(Budget("UVE1<ret>1500<ret>UVE1<ret>1,500<ret>"));
  EXPECT_EQ(s.Line(5), Pad(RowLine(1, {".", ".", ".", ".", 1500, 0, 0, 0}), 80));
  EXPECT_EQ(Panel(s), PanelOf({1500, 0, 0, 0}));
  // At "Enter Estimate" of A)ll, and in the other amounts; the commas do not
  // count against the entry's seven characters, so a seven-digit amount fits with them.
  s.Run("UA2<ret>R2<ret>Sand<ret>Acme<ret>PO2<ret>y");
  EXPECT_EQ(MenuLine(s, 23), "Enter Estimate: [       ]");
  // Without its comma "-234,567" is exactly seven characters. In "1,234,5678" the commas are not
  // counted and the eighth digit is refused, which leaves 1,234,567. "12345678" loses its last
  // digit in the same way, so both rows of digits end as 1234567.
  s.Run("24,000<ret>-234,567<ret>1,234,5678<ret>12345678<ret>");
  EXPECT_EQ(s.Line(6), Pad(RowLine(2, {"R2", "Sand", "Acme", "PO2", 24000, -234567, 1234567, 1234567}), 80));
  EXPECT_EQ(Panel(s), PanelOf({25500, -234567, 1234567, 1234567}));
  // A comma that groups nothing still stores 0, as any text that is no number does.
  s.Run("UVE1<ret>1,50<ret>");
  EXPECT_EQ(Panel(s), PanelOf({24000, -234567, 1234567, 1234567}));
  // The data file holds the plain number.
  s.Run("FS ");
  // Amounts are padded to six characters in the file, so 24000 gets one blank in front, while the
  // seven-character ones stand as they are.
  EXPECT_NE(s.dir().Get("None.BUD").find("\r\n 24000\r\n-234567\r\n1234567\r\n1234567\r\n"), std::string::npos);
}

TEST(Budget, AllOnARowBeyondRowCountRaisesItAndTheRowsBetweenAreSaved) {
  Session s;
  s.dir().Put("FIVE.BUD", BudgetFile("FIVE", NumberedRows(5)));
  // Five rows are loaded and row 12 is filled in, so the row count goes from 5 to 12. Rows 6 to 11
  // stay blank but now lie within the count: they add nothing to the totals and still have to be
  // written.
  s.Run(Budget(Load("FIVE") + "UA12<ret>R12<ret>G<ret>S<ret>O<ret>y7<ret>8<ret>9<ret>10<ret>FS "));
  const Sums five = SumOf(NumberedRows(5), 1, 5);
  EXPECT_EQ(Panel(s), PanelOf({five.est + 7, five.bud + 8, five.val + 9, five.rev + 10}));
  const std::string file = s.dir().Get("FIVE.BUD");
  // Six lines belong to the file as a whole: reference, row count, description, day, month and
  // year. Each of the twelve rows adds eight, four texts and four amounts, which makes 102.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 6 + 8 * 12);
  EXPECT_EQ(file.substr(0, 11), CrLf({"FIVE", " 12"}));
}

// ---------------------------------------------------------------- data file

const std::vector<BudgetRow> kSiteRows = {
    {"R101 ", Pad("Cement", 18), Pad("Brick Co", 10), "PO1234", 1500, 1450, 1400, 1475},
    {"R102 ", Pad("Sand", 18), Pad("Brick Co", 10), "PO1240", 300, 250, 0, 0}};

// The texts carry the blanks that fill their columns, as in "R101 ", and the amounts are
// right-aligned in six. Two rows of eight lines, two lines before them and four after give 22.
const std::string kSiteFile = CrLf({"SITE",       "  2",    "R101 ",           "Cement            ",
                                    "Brick Co  ", "PO1234", "  1500",          "  1450",
                                    "  1400",     "  1475", "R102 ",           "Sand              ",
                                    "Brick Co  ", "PO1240", "   300",          "   250",
                                    "     0",     "     0", "Depot extension", "7",
                                    "3",          "1991"});

TEST(Budget, WritesTheExampleFileByteForByte) {
  // The session's day is given as year, month, day, while the file lists day, month, year. The
  // test needs this date because entering the data stamps it.
  Session s({1991, 3, 7});
  s.Run(
      Budget("UNSITE<ret>Depot extension<ret>"
             "UA1<ret>R101<ret>Cement<ret>Brick Co<ret>PO1234<ret>y1500<ret>1450<ret>1400<ret>1475<ret>"
             "UA2<ret>R102<ret>Sand<ret>Brick Co<ret>PO1240<ret>y300<ret>250<ret>0<ret><ret>"
             "FS "));
  EXPECT_EQ(s.dir().Names(), std::vector<std::string>{"SITE.BUD"});
  // The revised amount of R102 was left empty when typed and is expected as "     0", just like
  // the value of that row, which was typed as 0.
  EXPECT_EQ(s.dir().Get("SITE.BUD"), kSiteFile);
  EXPECT_EQ(std::count(kSiteFile.begin(), kSiteFile.end(), '\n'), 22);
}

TEST(Budget, ReadsTheExampleFileBackAndSavesItUnchanged) {
  Session s;
  s.dir().Put("SITE.BUD", kSiteFile);
  s.Run(Budget("FLSITE<ret>"));
  EXPECT_EQ(MenuLine(s, 23), "Loading data... Succesful");
  // The blank dismisses the message, and n declines the backup that is offered after a successful
  // load.
  s.Run(" n");
  // A load takes the date from the file and does not stamp the session's own. The save at the end
  // can match byte for byte only because of that.
  EXPECT_EQ(s.Line(1), Pad("Depot extension    Updated... 7/3/1991", 59) + Pad("      FILE REF: SITE", 21));
  EXPECT_EQ(s.Line(5), Pad(RowLine(1, kSiteRows[0]), 80));
  EXPECT_EQ(s.Line(6), Pad(RowLine(2, kSiteRows[1]), 80));
  EXPECT_EQ(Panel(s), PanelOf({1800, 1700, 1400, 1475}));
  // Emptied by another program since the load: the save asks before it writes.
  s.dir().Put("SITE.BUD", "");
  s.Run("FS");
  // The file on disk no longer matches what was loaded, so y has to confirm the overwrite; the
  // blank after it dismisses the result.
  EXPECT_EQ(MenuLine(s, 22), "File changed on disk; overwrite (y/n)?");
  s.Run("y ");
  EXPECT_EQ(s.dir().Get("SITE.BUD"), kSiteFile);
}

TEST(Budget, ShortReferenceKeepsItsBlanks) {
  Session s;
  // The name on disk is "AB.BUD" without blanks, but the first line inside is "  AB". The load has
  // to accept the padded form, and the save has to find the short name again from it.
  s.dir().Put("AB.BUD", BudgetFile("AB", {{"R1", "G", "S", "O", 5, 6, 7, 8}}));
  s.Run(Budget(Load("AB") + "FS "));
  EXPECT_EQ(s.Line(1).substr(59), "      FILE REF:   AB ");
  EXPECT_EQ(s.dir().Get("AB.BUD").substr(0, 6), "  AB\r\n");
}

TEST(Budget, AmountLinesAreReadAsDecimalNumbers) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* result;
    Sums totals;
  };
  // The head stops just before the amounts, with one row announced and its four texts given, so
  // each case supplies only the amount lines. The tail adds the description and the date.
  const std::string head = "  XY\r\n  1\r\nR1\r\nG\r\nS\r\nO\r\n";
  const std::string tail = "Desc\r\n1\r\n2\r\n2000\r\n";
  // A blank after the digits ends the number, so "  3 left over" is read as 3, but letters
  // straight after the digits make the load fail. Commas, accepted when typed, are refused here.
  // Lines missing at the end of the file count as 0.
  const Case cases[] = {
      {"whole numbers", head + "  1500\r\n  -20\r\n0\r\n+7\r\n" + tail, "Succesful", {1500, -20, 0, 7}},
      {"a fraction and a power of ten",
       head + "12.5\r\n1.5E3\r\n  3 left over\r\n4\r\n" + tail,
       "Succesful",
       {13, 1500, 3, 4}},
      {"blank lines before a number", head + "\r\n   \r\n5\r\n6\r\n7\r\n8\r\n" + tail, "Succesful", {5, 6, 7, 8}},
      {"a file that ends in the amounts", head + "  99\r\n", "Succesful", {99, 0, 0, 0}},
      {"letters after the digits", head + "  12a\r\n1\r\n1\r\n1\r\n" + tail, "Invalid format", {}},
      {"a thousands separator", head + "1,500\r\n1\r\n1\r\n1\r\n" + tail, "Invalid format", {}},
      {"a full stop with no digit after it", head + "1\r\n12.\r\n1\r\n1\r\n" + tail, "Invalid format", {}},
      {"a value too large", head + "1\r\n1\r\n1e999\r\n1\r\n" + tail, "Invalid format", {}},
  };
  for (const Case& c : cases) {
    Session s;
    s.dir().Put("XY.BUD", c.bytes);
    s.Run(Budget("FLXY<ret>"));
    EXPECT_EQ(MenuLine(s, 23), "Loading data... " + std::string(c.result)) << c.what;
    // After a good load the backup question still has to be declined; a failed load has only its
    // message to dismiss.
    s.Run(std::string(c.result) == "Succesful" ? " n" : " ");
    EXPECT_EQ(Panel(s), PanelOf(c.totals)) << c.what;
    // A failed load must leave nothing behind. In the case of the value that is too large, two
    // good amounts come before the bad one, yet the totals stay zero and the reference stays
    // "None".
    EXPECT_EQ(s.Line(1).substr(59),
              std::string(c.result) == "Succesful" ? "      FILE REF:   XY " : "      FILE REF: None ")
        << c.what;
  }
}

TEST(Budget, QuitAsksItsOwnQuestionWhileClearAsksTheFrameworks) {
  // Quitting leaves BUDGET, so the second question is tried in a session of its own.
  Session quit;
  quit.Run(Budget("Q"));
  EXPECT_EQ(MenuLine(quit, 21), "Finished...");
  EXPECT_EQ(quit.Line(22).substr(0, 17), "Save data (y/n?  ");
  EXPECT_EQ(quit.CursorColumn(), 17);
  quit.Run("n");
  // The answer n must leave the directory empty and lead back to the suite's title screen.
  EXPECT_TRUE(quit.dir().Names().empty());
  EXPECT_EQ(quit.Trimmed(1), kSuiteTitleLine);

  Session clear;
  clear.Run(Budget("FC"));
  EXPECT_EQ(MenuLine(clear, 21), "New data");
  EXPECT_EQ(clear.Line(22).substr(0, 18), "Save data (y/n)?  ");
  EXPECT_EQ(clear.CursorColumn(), 18);

  // After a backup both save without asking.
  for (const char* keys : {"Q", "FC"}) {
    Session s;
    s.dir().Put("AB.BUD", BudgetFile("AB", NumberedRows(2)));
    // The blank dismisses the load message, y accepts the backup and the second blank dismisses
    // its result. Only then comes Q or FC, which goes straight to saving.
    s.Run(Budget("FLAB<ret> y " + std::string(keys)));
    EXPECT_EQ(MenuLine(s, 21), "Save data") << keys;
    EXPECT_EQ(MenuLine(s, 22), "Saving data... Succesful") << keys;
  }
}

// ---------------------------------------------------------------- sorting

TEST(Budget, SortsByTextColumnsAsCodeOrderKeepingEqualRowsInOrder) {
  // The estimates 1 to 4 make each row recognisable wherever it ends up, and their sum of 10 must
  // be the same after any sort.
  const std::vector<BudgetRow> rows = {{"R9", "sand", "brick", "PO9", 1, 0, 0, 0},
                                       {"R10", "Cement", "Brick", "PO10", 2, 0, 0, 0},
                                       {"100", "cement", "acme", "A1", 3, 0, 0, 0},
                                       {"20", "Sand", "Brick", "PO1", 4, 0, 0, 0}};
  struct Case {
    const char* keys;
    std::vector<int> order;  // original row numbers, top to bottom
  };
  // By supplier, downwards, the order is brick, acme, Brick, Brick, since small letters have
  // higher codes than capitals. The two equal rows stay as 2, 4 even then, so a downward sort is
  // not an upward one reversed. The last two cases show that a capital U also sorts up and that
  // the return key sorts down.
  const Case cases[] = {
      {"SSu", {2, 4, 3, 1}},                         // capitals first; the two Bricks keep their order
      {"SSd", {1, 3, 2, 4}}, {"SRu", {3, 4, 2, 1}},  // text, not numbers: 100 before 20, R10 before R9
      {"SGd", {1, 3, 4, 2}}, {"SOU", {3, 4, 2, 1}}, {"SO<ret>", {1, 2, 4, 3}},
  };
  for (const Case& c : cases) {
    Session s;
    s.dir().Put("SRT.BUD", BudgetFile("SRT", rows));
    s.Run(Budget(Load("SRT") + c.keys));
    // The row number is expected from the position and the rest from the original row, so a sort
    // that carried the numbers along would fail.
    for (std::size_t i = 0; i < c.order.size(); ++i) {
      EXPECT_EQ(s.Line(5 + static_cast<int>(i)),
                Pad(RowLine(static_cast<int>(i) + 1, rows[static_cast<std::size_t>(c.order[i] - 1)]), 80))
          << c.keys << " line " << i;
    }
    EXPECT_EQ(Panel(s), PanelOf({10, 0, 0, 0})) << c.keys;
  }
}

TEST(Budget, SortAsksTheDirectionWithATrailingBlank) {
  Session s;
  s.Run(Budget("SG"));
  EXPECT_EQ(s.Line(21).substr(0, 20), "Sort Up/Down (u/d)  ");
  // The question has 18 characters, and the blank after it is bright too, which makes 19. The
  // cursor then waits in column 20.
  EXPECT_EQ(s.Bright(21).substr(0, 19), std::string(19, '#'));
  EXPECT_EQ(s.CursorColumn(), 20);
  EXPECT_EQ(s.CursorRow(), 21);
}

// ---------------------------------------------------------------- printing

TEST(Budget, PrintsTablesInPagesWithTheTotalsBlockAtTheEnd) {
  using Layout = std::function<std::string(const std::vector<BudgetRow>&)>;
  // A function and not a fixed text, so that each layout below can be read page by page, with the
  // header wherever a new page starts.
  const auto header = [] { return PrintHeader("BIG", "Stores", "7/3/1991"); };
  struct Case {
    int count;
    Layout layout;
  };
  // A page holds fifty lines below its header, and the totals need seven of them. With 43 rows, 43
  // + 7 = 50 just fits; with 44 the block moves to a page of its own. The other counts try the
  // same limits on a full first page and on later pages.
  const Case cases[] = {
      {20, [&](const auto& r) { return header() + PrintRows(r, 1, 20) + TotalsBlock(SumOf(r, 1, 20)); }},
      {43, [&](const auto& r) { return header() + PrintRows(r, 1, 43) + TotalsBlock(SumOf(r, 1, 43)); }},
      {44,
       [&](const auto& r) {
         return header() + PrintRows(r, 1, 44) + kPageBreak + header() + TotalsBlock(SumOf(r, 1, 44));
       }},
      {50,
       [&](const auto& r) {
         // The page is exactly full. One page break and one header must come before the totals,
         // without an empty page in between.
         return header() + PrintRows(r, 1, 50) + kPageBreak + header() + TotalsBlock(SumOf(r, 1, 50));
       }},
      {93,
       [&](const auto& r) {
         // The second page holds rows 51 to 93, again 43 of them, so the totals just fit below.
         // One more row, as in the next case, pushes them to a third page.
         return header() + PrintRows(r, 1, 50) + kPageBreak + header() + PrintRows(r, 51, 93) +
                TotalsBlock(SumOf(r, 1, 93));
       }},
      {94,
       [&](const auto& r) {
         return header() + PrintRows(r, 1, 50) + kPageBreak + header() + PrintRows(r, 51, 94) + kPageBreak + header() +
                TotalsBlock(SumOf(r, 1, 94));
       }},
      {120,
       [&](const auto& r) {
         return header() + PrintRows(r, 1, 50) + kPageBreak + header() + PrintRows(r, 51, 100) + kPageBreak + header() +
                PrintRows(r, 101, 120) + TotalsBlock(SumOf(r, 1, 120));
       }},
  };
  for (const Case& c : cases) {
    const std::vector<BudgetRow> rows = NumberedRows(c.count);
    Session s;
    s.dir().Put("BIG.BUD", BudgetFile("BIG", rows, "Stores", "7\r\n3\r\n1991"));
    s.Run(Budget(Load("BIG") + "PT"));
    // All pages belong to a single print job. The check stops the test when it fails, because the
    // next line reads the first job.
    ASSERT_EQ(s.printer().jobs().size(), 1u) << c.count;
    EXPECT_EQ(s.printer().jobs()[0], c.layout(rows)) << c.count;
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU") << c.count;
  }
}

// The print-out of the empty table is in every_application_test.cc.
TEST(Budget, ALoadOfAnEmptyTableZeroesTheTotals) {
  // Three rows with amounts are loaded first, so zeros in the panel can come only from the second
  // load, not from a fresh start.
  Session s;
  s.dir().Put("OLD.BUD", BudgetFile("OLD", NumberedRows(3)));
  s.dir().Put("NIL.BUD", BudgetFile("NIL", {}, "", "1\r\n2\r\n2003"));
  s.Run(Budget(Load("OLD") + Load("NIL") + "PT"));
  EXPECT_EQ(Panel(s), PanelOf({}));
}

TEST(Budget, PrintMenuKeysOtherThanTAndMPrintTheTotalsAlone) {
  struct Case {
    int count;
    const char* keys;
    bool header;  // the totals need a page of their own: the print-out starts with it, not with a blank sheet
  };
  // The totals are placed as if the rows had been printed above them. With 20 rows there is room,
  // and 120 leave 20 on the last page, so there is room too. With 44 or 49 fewer than seven lines
  // remain, and the block gets a header of its own.
  for (const Case& c : {Case{20, "PX", false}, Case{20, "P<ret>", false}, Case{20, "P<f1>", false},
                        Case{44, "PX", true}, Case{49, "PX", true}, Case{120, "P1", false}}) {
    const std::vector<BudgetRow> rows = NumberedRows(c.count);
    Session s;
    s.dir().Put("BIG.BUD", BudgetFile("BIG", rows, "Stores", "7\r\n3\r\n1991"));
    s.Run(Budget(Load("BIG") + c.keys));
    const std::string expected = (c.header ? PrintHeader("BIG", "Stores", "7/3/1991") : std::string()) +
                                 TotalsBlock(SumOf(rows, 1, static_cast<std::size_t>(c.count)));
    EXPECT_EQ(s.printer().Printed(), expected) << c.count << " " << c.keys;
  }
  // Both forms of the letter for the menu lead back without sending anything to the printer,
  // unlike the other keys above.
  for (const char* keys : {"PM", "Pm"}) {
    Session s;
    s.Run(Budget(std::string(keys)));
    EXPECT_TRUE(s.printer().jobs().empty()) << keys;
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU") << keys;
  }
}

TEST(Budget, PrintedTotalsMatchThePanelAndPrintingPadsTheRows) {
  Session s;
  // Row 20 is never on the page shown: only the print-out pads it.
  s.Run(Budget("UVE1<ret>100.4<ret>UVE20<ret>100.4<ret>UHG20<ret>Nails<ret>PT"));
  // Two amounts of 100.4 make 200.8 and so 201 on the panel. Paper has to show the same figure,
  // although each printed row reads 100.
  EXPECT_EQ(Panel(s), PanelOf({201, 0, 0, 0}));
  const std::string printed = s.printer().Printed();
  EXPECT_NE(printed.find("    Estimate      201\r\n"), std::string::npos);
  EXPECT_NE(printed.find(RowLine(20, {".", "Nails", ".", ".", 100, 0, 0, 0}) + "\r\n"), std::string::npos);
  s.Run("FS ");
  // "Nails" was typed without blanks and appears in the file with thirteen after it. Printing
  // filled up the text the table holds, and the save that follows writes it in that form.
  EXPECT_NE(s.dir().Get("None.BUD").find("\r\nNails             \r\n"), std::string::npos);
}

// ---------------------------------------------------------------- very wide figures

// Screen rows 21 to 24: the main menu beside the totals panel's lines.
std::vector<std::string> MenuAndPanel(const std::vector<std::string>& panel) {
  // Fifty columns of menu and thirty of panel make a full line. The caller passes the panel lines,
  // because a cut figure cannot be built by PanelOf.
  const std::vector<std::string> menu = {"MAIN MENU", "F)ile        S)ort", "D)isplay     P)rint",
                                         "U)pdate      Q)uit"};
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < 4; ++i) lines.push_back(Pad(menu[i], 50) + panel[i]);
  return lines;
}

// A row line or a totals line that reaches or passes its window's right edge
// is cut there: the heading, the fifteen rows and the four totals lines stay
// on their own screen rows, while the data file and the print-out keep every
// digit.
TEST(Budget, AFigureTooWideForTheScreenIsCutAtTheEdgeAndKeptWholeElsewhere) {
  // The exact digits of the double nearest to 9e99, as the file and paper hold them.
  const std::string huge =
      "8999999999999999948859130765266355329578537025198862586562510896759102769772101980841694466750283776";
  // A check on the constant itself: 9e99 has 100 digits, and one lost in copying would make the
  // later comparisons misleading.
  ASSERT_EQ(huge.size(), 100u);
  const std::string blank_texts =
      "  1 " + Pad(".", 5) + " " + Pad(".", 18) + " " + Pad(".", 10) + " " + Pad(".", 6) + " ";
  struct Case {
    const char* what;
    std::string file;  // WIDE.BUD, loaded first when not empty
    std::string keys;  // at the main menu
    std::string title;
    std::string file_ref;
    std::vector<std::string> rows;  // screen rows 5 to 19, 80 characters each
    std::vector<std::string> panel;
    std::string in_file;   // a line the saved data file holds
    std::string on_paper;  // a line the print-out holds
  };
  std::vector<BudgetRow> loaded = NumberedRows(3);
  loaded[1].val = 10000000;  // eight digits: the row line is exactly 80 characters
  // The sums are taken only after row 2 was changed, so the value total includes the eight-digit
  // amount: 81 + 10000000 + 241 = 10000322.
  Sums sums = SumOf(loaded, 1, 3);
  std::vector<std::string> loaded_rows;
  for (int r = 1; r <= 15; ++r)
    loaded_rows.push_back(Pad(RowLine(r, r <= 3 ? loaded[static_cast<std::size_t>(r - 1)] : BudgetRow{}), 80));
  ASSERT_EQ(RowLine(2, loaded[1]).size(), 80u);

  std::vector<std::string> typed_rows;
  // Put together by hand because the amount does not fit the long of a BudgetRow. The full form is
  // what paper must show; the screen shows only its first 80 characters, the 47 before the amount
  // and 33 of the digits.
  const std::string huge_row = blank_texts + huge + " " + Num(0, 7) + " " + Num(0, 7) + " " + Num(0, 7) + " ";
  typed_rows.push_back(huge_row.substr(0, 80));
  for (int r = 2; r <= 15; ++r) typed_rows.push_back(Pad(RowLine(r, BudgetRow{}), 80));
  std::vector<std::string> typed_panel = PanelOf({});
  // The label takes 11 of the 21 columns, so the first ten digits remain visible and the rest is
  // cut.
  typed_panel[0] = Pad("TOTALS:", 9) + ("  Estimate " + huge).substr(0, 21);

  // A ten-digit sum makes a totals line of exactly the panel's 21 columns.
  std::vector<std::string> ten_rows = typed_rows;
  // The rows are copied from the previous case, whose first row holds the huge amount, so that row
  // is made blank again before row 2 gets its own figure.
  ten_rows[0] = Pad(RowLine(1, BudgetRow{}), 80);
  ten_rows[1] =
      (Num(2, 3) + blank_texts.substr(3) + Num(0, 7) + " " + Num(0, 7) + " " + Num(0, 7) + " " + "1234000000 ")
          .substr(0, 80);
  std::vector<std::string> ten_panel = PanelOf({});
  // Nine columns of title, eleven of label and ten digits make exactly thirty, so the panel shows
  // this total whole. The row itself is 82 characters long and loses its last digit on the screen.
  ten_panel[3] = Pad("", 9) + "  Revised  1234000000";

  const Case cases[] = {
      {"an eight-digit amount loaded from a file", BudgetFile("WIDE", loaded, "Depot"), "",
       Pad("Depot    Updated... 22/12/2026", 59), "WIDE", loaded_rows, PanelOf(sums), "\r\n10000000\r\n",
       RowLine(2, loaded[1]) + "\r\n"},
      {"a typed 9e99", "", "UVE1<ret>9e99<ret>", Pad("    Updated... 22/12/2026", 59), "None", typed_rows, typed_panel,
       "\r\n" + huge + "\r\n", huge_row + "\r\n"},
      {"a ten-digit revised amount in row 2", "", "UVR2<ret>1234e6<ret>", Pad("    Updated... 22/12/2026", 59), "None",
       ten_rows, ten_panel, "\r\n1234000000\r\n", "    Revised  1234000000\r\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    std::string keys = c.keys;
    if (!c.file.empty()) {
      s.dir().Put("WIDE.BUD", c.file);
      keys = Load("WIDE") + keys;
    }
    s.Run(Budget(keys));
    // The expected screen is built from top to bottom: four lines of heading, fifteen rows, a
    // blank line, four lines of menu and panel, and a blank line, 25 in all.
    std::vector<std::string> expected = {c.title + Pad("      FILE REF: " + c.file_ref, 21), std::string(80, ' '),
                                         Pad(kHeadingLine, 80), std::string(80, ' ')};
    for (const std::string& row : c.rows) expected.push_back(row);
    expected.push_back(std::string(80, ' '));
    for (const std::string& line : MenuAndPanel(c.panel)) expected.push_back(line);
    expected.push_back(std::string(80, ' '));
    // The loop below indexes the list up to its 25th entry, so a wrong count must stop the test
    // here.
    ASSERT_EQ(expected.size(), 25u);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.Line(row), expected[static_cast<std::size_t>(row - 1)]) << row;
    for (int row = 5; row <= 19; ++row) EXPECT_EQ(s.Bright(row), std::string(4, '#') + std::string(76, '.')) << row;
    EXPECT_EQ(s.CursorRow(), 21);
    EXPECT_EQ(s.CursorColumn(), 11);

    s.Run("PT");
    // Paper is checked after the screen has cut the figure: the cut concerns the display only and
    // must not reach the amount that is held.
    EXPECT_NE(s.printer().Printed().find(c.on_paper), std::string::npos);
    s.Run("FS ");
    const std::string saved = s.dir().Get(c.file_ref + ".BUD");
    // The line ends are part of the text searched for, so the amount has to fill its line; a
    // figure with digits missing or added would not match.
    EXPECT_NE(saved.find(c.in_file), std::string::npos);
    // Shown again after all that, the page is still whole.
    EXPECT_EQ(s.Line(3), Pad(kHeadingLine, 80));
    EXPECT_EQ(s.Line(20), std::string(80, ' '));
    EXPECT_EQ(MenuLine(s, 24), "U)pdate      Q)uit");
  }
}

// Totals of amounts near the largest a file may hold: the sum of what the
// rows hold, held at the largest amount of its sign where it goes beyond,
// and never "inf" or "nan", on the panel or on paper.
TEST(Budget, TotalsBeyondTheRangeOfAnAmountStayNumbers) {
  // The largest double written out in full. It is split over several literals, and the length
  // check guards against a digit lost between them.
  const std::string largest =
      "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781715404589"
      "5351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850845513394230458"
      "3236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";
  ASSERT_EQ(largest.size(), 309u);
  struct Case {
    const char* what;
    std::vector<std::string> estimates;  // the Est line of each row
    std::string total;                   // the Estimate total, all its digits
  };
  // Twice 1.5e308 is beyond a double, so the total is held at the largest one. In the last case
  // the sum passes the limit on the way and comes back: only the final result may be limited,
  // since holding a running sum at the limit would lose the 25.
  const Case cases[] = {
      {"180 rows of -1.79e308", std::vector<std::string>(180, "-1.79e308"), "-" + largest},
      {"two rows past the largest", {"1.5e308", "1.5e308"}, largest},
      {"rows that cancel out after passing it", {"1.7e308", "1.7e308", "-1.7e308", "-1.7e308", "25"}, "25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is built directly, without BudgetFile, because a BudgetRow keeps its amounts as
    // long and could not hold these estimates. They are written as text, powers of ten included.
    DataFileText file{"HUGE", {}, ""};
    for (const std::string& estimate : c.estimates) file.rows.push_back({"R", "G", "S", "O", estimate, "0", "0", "0"});
    Session s;
    s.dir().Put("HUGE.BUD", file.Bytes());
    s.Run(Budget(Load("HUGE") + "PT"));
    // The panel takes the first ten characters of the sum, as of any wide figure.
    EXPECT_EQ(Panel(s)[0], Pad("TOTALS:", 9) + Pad(("  Estimate " + Right(c.total, 8)).substr(0, 21), 21));
    const std::string printed = s.printer().Printed();
    EXPECT_NE(printed.find("    Estimate " + Right(c.total, 8) + "\r\n"), std::string::npos) << printed;
    // The whole print-out is searched, not just the totals, so an amount in a row line that came
    // out as "inf" would fail as well.
    EXPECT_EQ(printed.find("inf"), std::string::npos);
    EXPECT_EQ(printed.find("nan"), std::string::npos);
  }
}

}  // namespace
}  // namespace korveda::testing
