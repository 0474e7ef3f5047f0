// What the four applications do alike, as tables of cases over their
// profiles: the help page first, paging that wraps at both ends, M)enu back
// to the first page, an empty table printed as its row one, the marks of the
// first page and the print menu. Where an
// application differs (SCHEDULE keeps rows 1 to 3 on every page), the
// profile row below carries the difference.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/areas.h"
#include "harness.h"

namespace korveda::testing {
namespace {

struct App {
  const char* name;
  std::string letter;         // the key on the suite's menu
  int fixed_rows;             // rows that stay at the top of every page
  int first_top;              // the first paging row of the first page
  std::string empty_row;      // a placeholder row after its number, trailing blanks left out
  std::size_t heading_width;  // the column headings on row 3, from column 1
};

const App kDecision{"DECISION", "D", 0, 1, ".   " + Pad(".", 43) + " .     .     .     .", 74};
const App kRegister{"REGISTER", "R", 0, 1, ".   .        .   .                              .         .", 71};
const App kBudget{
    "BUDGET", "B", 0, 1, ".     " + Pad(".", 18) + " " + Pad(".", 10) + " " + Pad(".", 6) + Repeat(Right("0", 8), 4),
    78};
const App kSchedule{"SCHEDULE", "S", 3, 4, ".   ." + std::string(26, ' ') + " .  .   " + Trim(Repeat(". ", 18)), 78};

// The app started from the suite's menu, past its help page.
Session& Start(Session& s, const App& app, const std::string& keys) {
  s.Run(app.letter + " " + keys);
  return s;
}

// Screen rows 5 to 19 of an empty table whose page starts at paging row
// `top`, the title row above them, and the main menu below.
void ExpectEmptyPage(const Session& s, const App& app, int top, const std::string& why) {
  EXPECT_EQ(s.Trimmed(1), Pad(app.name, 59) + "      FILE REF: None") << why;
  for (int i = 0; i < 15; ++i) {
    const int number = i < app.fixed_rows ? i + 1 : top + i - app.fixed_rows;
    EXPECT_EQ(s.Trimmed(5 + i), Right(std::to_string(number), 3) + " " + app.empty_row) << why << " row " << 5 + i;
  }
  EXPECT_EQ(s.Trimmed(20), "") << why;
  EXPECT_EQ(MenuLine(s, 21), "MAIN MENU") << why;
}

// ---------------------------------------------------------------- help page

struct HelpCase {
  const App* app;
  std::string screen;  // Session::Screen(): 25 lines, trailing blanks removed
  int cursor_row;      // after "Press any key to continue..."
};

const HelpCase kHelpPages[] = {
    {&kDecision,
     "    DECISION\n\n"
     "    A decision making application...\n\n\n"
     "    The following designations have been used:\n\n"
     "        Ref   - refers to the project or type of activity\n"
     "        Task  - refers to the action or activity\n"
     "        For   - refers to the person requiring the task\n"
     "        By    - refers to who will do the task\n"
     "        (Y/.) - refers to the task having been completed\n"
     "        When  - refers to the completion date\n\n\n"
     "    Press any key to continue...\n" +
         std::string(9, '\n'),
     16},
    {&kRegister,
     "    REGISTER\n\n"
     "    A drawing records application...\n\n\n"
     "    The following designations have been used:\n\n"
     "        Ref         - refers to the type of the drawing, if needed\n"
     "        Number      - refers to the drawing number\n"
     "        Rev         - refers to the latest drawing revision\n"
     "        Description - refers to the title of the drawing\n"
     "        Date        - refers to the date of issue\n"
     "        Issued to   - refers to the issue list\n\n\n"
     "    Press any key to continue...\n" +
         std::string(9, '\n'),
     16},
    {&kBudget,
     "    BUDGET\n\n"
     "    A financial application...\n\n\n"
     "    The following method of cost control has been used:\n\n"
     "        Requisition - refers to the pre-order reference\n"
     "        Estimate    - refers to the approved estimate\n"
     "        Budget      - refers to the working budget\n"
     "        Value       - refers to the original order value\n"
     "        Revised     - refers to the latest order value\n\n\n"
     "    Press any key to continue...\n" +
         std::string(10, '\n'),
     15},
    {&kSchedule,
     "    SCHEDULE\n\n"
     "    A Programme application...\n\n\n"
     "    The following method of scheduling has been used:\n\n"
     "        Reference   - refers to the company, department or group\n"
     "        Description - refers to the actual activity involved\n"
     "        By whom     - refers to who is responsible for the task\n"
     "        % Complete  - refers to the amount of work completed\n\n\n"
     "    Press any key to continue...\n" +
         std::string(11, '\n'),
     14},
};

TEST(EveryApplication, HelpPageComesFirst) {
  for (const HelpCase& c : kHelpPages) {
    const std::string name = c.app->name;
    Session s;
    s.Run(c.app->letter);
    EXPECT_EQ(s.Screen(), c.screen) << name;
    // The name bright and nothing after it; the lines below it normal.
    EXPECT_EQ(s.Bright(1), "...." + std::string(name.size(), '#') + std::string(76 - name.size(), '.')) << name;
    EXPECT_EQ(s.Bright(3), std::string(80, '.')) << name;
    EXPECT_EQ(s.CursorRow(), c.cursor_row) << name;
    EXPECT_EQ(s.CursorColumn(), 33) << name;
  }
}

// ---------------------------------------------------------------- first page

TEST(EveryApplication, TheFirstPageMarksItsNameHeadingsRowNumbersAndMenuTitle) {
  for (const App* app : {&kDecision, &kRegister, &kBudget, &kSchedule}) {
    const std::string name = app->name;
    Session s;
    Start(s, *app, "");
    // The name and "FILE REF:" with its reference bright, nothing else on row 1.
    EXPECT_EQ(s.Bright(1), std::string(name.size(), '#') + std::string(59 - name.size(), '.') + std::string(16, '#') +
                               std::string(5, '.'))
        << name;
    // The headings bright from column 5 to their end.
    EXPECT_EQ(s.Bright(3),
              "...." + std::string(app->heading_width - 4, '#') + std::string(80 - app->heading_width, '.'))
        << name;
    for (int row = 5; row <= 19; ++row) EXPECT_EQ(s.Bright(row).substr(0, 5), "####.") << name << " row " << row;
    EXPECT_EQ(s.Bright(21).substr(0, 10), "#########.") << name;
    EXPECT_EQ(s.CursorRow(), 21) << name;
    EXPECT_EQ(s.CursorColumn(), 11) << name;
  }
}

// ---------------------------------------------------------------- paging

// Keys typed one step after the other on one session, and the first paging
// row of the page each step shows.
struct Step {
  std::string keys;
  int top;
};

struct PagingCase {
  const App* app;
  std::vector<Step> steps;
};

std::vector<Step> Repeated(const std::string& keys, const std::vector<int>& tops) {
  std::vector<Step> steps;
  for (int top : tops) steps.push_back({keys, top});
  return steps;
}

const PagingCase kPaging[] = {
    {&kDecision, {{"DU", 166}, {"DD", 1}, {Repeat("DD", 11), 166}, {"DX", 166}}},
    {&kRegister, {{"DD", 16}}},
    {&kRegister, {{"DU", 166}}},
    {&kRegister, {{"DUDD", 1}}},
    {&kRegister, {{"DUDU", 151}}},
    {&kRegister, {{"DDDM", 1}}},
    {&kBudget, {{"DU", 166}, {"DD", 1}, {"DDDD", 31}}},
    {&kSchedule, Repeated("DD", {16, 28, 40, 52, 64, 76, 88, 100, 112, 124, 136, 148, 160, 4})},
    {&kSchedule, {{"DU", 160}}},
    {&kSchedule, {{"DUDU", 148}}},
    {&kSchedule, {{"DUDD", 4}}},
};

TEST(EveryApplication, PagesWrapAtBothEnds) {
  for (const PagingCase& c : kPaging) {
    Session s;
    s.Run(c.app->letter + " ");
    std::string typed;
    for (const Step& step : c.steps) {
      s.Run(step.keys);
      typed += step.keys;
      ExpectEmptyPage(s, *c.app, step.top, c.app->name + (" " + typed));
    }
  }
}

// ---------------------------------------------------------------- M)enu

// Keys typed on the second page: a menu's M)enu goes back to the first page,
// any other key keeps the page.
struct MenuCase {
  const App* app;
  std::vector<std::string> keys;
  bool first_page;
};

std::vector<std::string> EachMenu(const std::vector<std::string>& menus, const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  for (const std::string& menu : menus)
    for (const std::string& key : keys) out.push_back(menu + key);
  return out;
}

const MenuCase kMenuChoices[] = {
    {&kDecision, {"UOM", "FM", "DM", "SM", "PM"}, true},
    {&kDecision, {"UX", "UM", "UOX", "PX"}, false},  // DECISION's first update menu has no M)enu
    {&kRegister, EachMenu({"U", "UD", "UI", "UO"}, {"M", "m"}), true},
    {&kRegister, EachMenu({"U", "UD", "UI", "UO"}, {"X", "<f1>"}), false},
    {&kRegister, {"PM"}, true},
    {&kRegister, {"PX"}, false},
    {&kBudget, {"UM", "UHM", "UVM", "SM", "PM", "FM", "DM"}, true},
    {&kBudget, {"UX", "UHX", "UVX", "X"}, false},
    {&kSchedule, {"UM", "UHM", "UOM", "UOIM", "UODM", "FM", "DM", "PM"}, true},
    {&kSchedule, {"Ux", "Sx", "x", "Px"}, false},  // S)ort is no choice in SCHEDULE
};

TEST(EveryApplication, MenuGoesBackToTheFirstPageAndOtherKeysKeepThePage) {
  for (const MenuCase& c : kMenuChoices) {
    for (const std::string& keys : c.keys) {
      Session s;
      Start(s, *c.app, "DD" + keys);
      const int second_top = c.app->first_top + 15 - c.app->fixed_rows;
      ExpectEmptyPage(s, *c.app, c.first_page ? c.app->first_top : second_top, c.app->name + (" DD" + keys));
      // Nothing on these keys prints: on an empty page the print menu's other
      // keys send nothing at all.
      EXPECT_TRUE(s.printer().jobs().empty()) << c.app->name << " " << keys;
      EXPECT_EQ(s.printer().Printed(), "") << c.app->name << " " << keys;
    }
  }
}

// ---------------------------------------------------------------- printing

// An empty table prints its row one, the placeholder row as the page shows it
// padded to the print-out's 79 columns, between the header and what the
// application prints after its rows.
struct EmptyPrintCase {
  const App* app;
  std::vector<std::pair<std::string, std::string>> files;
  std::string keys;
  std::string head, tail;  // the lines before and after row 1; the form feed closes them
};

// The header of a print-out: title, reference line and headings between blank lines.
std::string PrintHeader(std::string_view title, std::string_view reference, std::string_view headings) {
  return CrLf({title, "", reference, "", "", headings, ""});
}

const std::string kEmptyFile = CrLf({"  AB", "  0", "", "22", "12", "2026"});

std::string ScheduleKeyLines() {
  std::vector<std::string> lines = {"P1", "  0", "Plan", "5", "3", "1989"};
  for (int i = 1; i <= 12; ++i) lines.push_back(Pad("key" + std::to_string(i), 11));
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

const EmptyPrintCase kEmptyPrints[] = {
    {&kDecision,
     {{"AB.ACT", kEmptyFile}},
     Load("AB") + "PT",
     PrintHeader("DECISION", "FILE REF:   AB        Updated... 22/12/2026",
                 "    Ref Task or action to be completed              For   By    (Y/.) When"),
     ""},
    {&kRegister,
     {{"AB.REG", kEmptyFile}},
     Load("AB") + "PT",
     PrintHeader("REGISTER", "FILE REF:   AB        Updated... 22/12/2026",
                 "    Ref Number   Rev Description                    Date      Issued to"),
     ""},
    // Row 1 of the table loaded before goes with the load: the placeholder row is printed.
    {
        &kBudget,
        {{"OLD.BUD", CrLf({" OLD",   "  3",    "R1", "Goods item 1", "Brick Co", "PO1", "   100", "    90",
                           "    81", "    75", "R2", "Goods item 2", "Brick Co", "PO2", "   200", "   180",
                           "   161", "   150", "R3", "Goods item 3", "Acme",     "PO3", "   300", "   270",
                           "   241", "   225", "",   "22",           "12",       "2026"})},
         {"NIL.BUD", CrLf({" NIL", "  0", "", "1", "2", "2003"})}},
        Load("OLD") + Load("NIL") + "PT",
        PrintHeader("BUDGET", "File Ref:  NIL        Updated: 1/2/2003",
                    "    Reqn  Goods              Supplier   Order      Est     Bud     Val     Rev"),
        CrLf({"", "", "    TOTALS:", "    Estimate        0", "    Budget          0", "    Value           0",
              "    Revised         0"}),
    },
    {
        &kSchedule,
        {{"P1.SHD", ScheduleKeyLines()}},
        Load("P1") + "PT",
        PrintHeader("SCHEDULE", "FILE REF:   P1    Plan    Updated... 5/3/1989",
                    "    Ref Programme description       By %   "),
        CrLf({"", "", "KEY:", "key1        key5        key9       ", "key2        key6        key10      ",
              "key3        key7        key11      ", "key4        key8        key12      "}),
    },
};

TEST(EveryApplication, AnEmptyTablePrintsItsRowOne) {
  for (const EmptyPrintCase& c : kEmptyPrints) {
    Session s;
    for (const auto& [name, bytes] : c.files) s.dir().Put(name, bytes);
    Start(s, *c.app, c.keys);
    ASSERT_EQ(s.printer().jobs().size(), 1u) << c.app->name;
    EXPECT_EQ(s.printer().Printed(), ClosedByFormFeed(c.head + Pad("  1 " + c.app->empty_row, 79) + "\r\n" + c.tail))
        << c.app->name;
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU") << c.app->name;
  }
}

// ---------------------------------------------------------------- print menu

struct PrintMenuCase {
  const App* app;
  std::vector<std::string> lines;  // rows 21 to 25 of the menu area
  bool whole_rows;                 // nothing right of the menu area: no panel beside it
};

const PrintMenuCase kPrintMenus[] = {
    {&kDecision, {"PRINT MENU", "T)his", "M)enu", "", ""}, true},
    {&kRegister, {"PRINT MENU", "T)his", "M)enu", "", ""}, true},
    {&kBudget, {"PRINT MENU", "T)his", "M)enu", "", ""}, false},
    {&kSchedule, {"PRINT MENU", "T)his", "F)ull", "M)enu", ""}, false},
};

TEST(EveryApplication, PrintMenuShowsItsChoices) {
  for (const PrintMenuCase& c : kPrintMenus) {
    Session s;
    Start(s, *c.app, "P");
    EXPECT_EQ(s.Lines(kMenuArea), c.lines) << c.app->name;
    if (c.whole_rows) {
      for (int row = 21; row <= 25; ++row) {
        EXPECT_EQ(s.Trimmed(row), c.lines[static_cast<std::size_t>(row - 21)]) << c.app->name << " row " << row;
      }
    }
    EXPECT_EQ(s.CursorRow(), 21) << c.app->name;
    EXPECT_EQ(s.CursorColumn(), 12) << c.app->name;
  }
}

}  // namespace
}  // namespace korveda::testing
