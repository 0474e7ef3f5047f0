// REGISTER from the title screen: its help page, table, update menus, name
// change, sorting, data file and print-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_file_text.h"
#include "harness.h"

namespace korveda::testing {
namespace {

// R starts REGISTER; the next key leaves its help page.
std::string Register(std::string_view keys) { return "R " + std::string(keys); }

// Screen columns from..to of one row, one cell a character.
std::string Span(Session& s, int row, int from, int to) {
  // Goes cell by cell, so a letter of two bytes counts as one column. A substr of Line() counts
  // bytes and would slip by one after a "ç".
  std::string out;
  for (int c = from; c <= to; ++c) out += s.platform().console.screen().At(c, row).ch;
  return out;
}

// The fields stand in the order of the page and of the data file, so a row can be written as a
// plain brace list. A field nobody has filled holds ".".
struct RegisterRow {
  std::string ref = ".", number = ".", rev = ".", title = ".", date = ".", issued = ".";
};

// A data file whose fields are written as given (unpadded unless the caller pads them).
std::string RegisterFile(std::string_view first_line, const std::vector<RegisterRow>& rows,
                         std::string_view description, std::string_view day, std::string_view month,
                         std::string_view year) {
  // The first line is taken as given: the fixtures pass both " SRT" with its leading blank and
  // "ELV" without one.
  DataFileText file{
      std::string(first_line), {}, std::string(description), {std::string(day), std::string(month), std::string(year)}};
  for (const RegisterRow& r : rows) file.rows.push_back({r.ref, r.number, r.rev, r.title, r.date, r.issued});
  return file.Bytes();
}

// Where each column starts on the page and on paper, as the heading line shows it.
constexpr int kRefColumn = 5, kNumberColumn = 9, kRevColumn = 18, kTitleColumn = 22, kDateColumn = 53,
              kIssuedColumn = 63;

// The column constants above are positions in this literal: "Ref" starts at 5, "Number" at 9,
// "Issued to" at 63. Change them together.
const std::string kHeadingLine = "    Ref Number   Rev Description                    Date      Issued to";

// Widths and column starts depend on each other: a column starts at the previous start plus the
// previous width plus one blank. The row number takes columns 1 to 3, so Ref is at 5, then 5+3+1 =
// 9, 9+8+1 = 18, 18+3+1 = 22, 22+30+1 = 53 and 53+9+1 = 63. The last field ends at column 79.
const std::size_t kWidths[] = {3, 8, 3, 30, 9, 17};

// A page line: the number right-aligned in 3, a blank, then the fields each
// padded to its width with one blank between them; trailing blanks left off.
std::string PageLine(int r, const std::vector<std::string>& fields) {
  // Row 5 gives "  5", row 42 " 42" and row 180 "180". The digits also stop the trimming loop
  // below, so a row of empty fields still leaves its number.
  std::string line = Pad("", r < 10 ? 2 : r < 100 ? 1 : 0) + std::to_string(r);
  // Needs six entries in `fields`, in page order; the loop does not look at the vector's size.
  for (std::size_t f = 0; f < 6; ++f) line += " " + Pad(fields[f], kWidths[f]);
  while (line.back() == ' ') line.pop_back();
  return line;
}

// A row of "." fields after the page display has padded them, less the trailing blanks.
const std::string kEmptyRow = ".   .        .   .                              .         .";

// Compares the whole screen once, which fixes the layout the other tests rely on: title on row 1,
// headings on row 3, table rows 1 to 15 on screen rows 5 to 19, menu title on row 21. Table row r
// is therefore looked up as screen row r + 4.
TEST(RegisterEntry, EmptyTableAfterTheHelpPage) {
  Session s;
  s.Run(Register(""));
  // The left part of the title line is padded to 59 columns, so that "FILE REF:" stays in place
  // when a file description and date replace "REGISTER".
  std::string expected = Pad("REGISTER", 59) + "      FILE REF: None\n\n" + kHeadingLine + "\n\n";
  for (int r = 1; r <= 15; ++r)
    expected += std::string(r < 10 ? "  " : " ") + std::to_string(r) + " " + kEmptyRow + "\n";
  expected += "\nMAIN MENU\nF)ile        S)ort\nD)isplay     P)rint\nU)pdate      Q)uit\n\n";
  EXPECT_EQ(s.Screen(), expected);

  // Guards the literal itself: a blank lost in it would shift the headings against the column
  // constants.
  EXPECT_EQ(kHeadingLine.size(), 71u);
  // Ties PageLine to kEmptyRow, which was spelled out by hand for the comparison above.
  EXPECT_EQ(s.Trimmed(5), PageLine(1, {".", ".", ".", ".", ".", "."}));
  EXPECT_EQ(s.Line(5).size(), 80u);
  // Every column of the empty row sits under its heading.
  for (int column : {kRefColumn, kNumberColumn, kRevColumn, kTitleColumn, kDateColumn, kIssuedColumn}) {
    // Columns count from 1 and string positions from 0, so column - 1 is the first cell of the
    // column and column - 2 the blank before it.
    EXPECT_NE(s.Line(3)[static_cast<std::size_t>(column - 1)], ' ') << column;
    EXPECT_EQ(s.Line(3)[static_cast<std::size_t>(column - 2)], ' ') << column;
    EXPECT_EQ(s.Line(5)[static_cast<std::size_t>(column - 1)], '.') << column;
  }
}

// An accepted row number moves on to the reference prompt on row 23. A refused one leaves an
// emptied row prompt with the cursor in its first cell: "Enter Row no: [" is 15 characters, hence
// column 16.
TEST(RegisterUpdate, RowPromptTakesRowsOneToOneHundredEighty) {
  const struct {
    std::string entry;
    bool accepted;
  } cases[] = {{"180", true}, {"1", true}, {"181", false}, {"0", false}, {"-3", false}, {"", false}};
  for (const auto& c : cases) {
    // A new session for each case, so that a refused entry cannot leave a prompt open for the next
    // one.
    Session s;
    s.Run(Register("UA" + c.entry + "<ret>"));
    EXPECT_EQ(s.Trimmed(21), "Updating data...") << c.entry;
    if (c.accepted) {
      EXPECT_EQ(s.Trimmed(23), "Enter Reference: [   ]") << c.entry;
    } else {
      EXPECT_EQ(s.Trimmed(22), "Enter Row no: [   ]") << c.entry;
      EXPECT_EQ(s.CursorRow(), 22) << c.entry;
      EXPECT_EQ(s.CursorColumn(), 16) << c.entry;
    }
  }
}

// In the order of the prompts, and none longer than its field. "Client, Architect" has exactly 17
// characters and so fills the last column to its end.
const std::vector<std::string> kAnswers = {"A1", "D-100", "B", "Ground floor plan", "1/2/2026", "Client, Architect"};

// Stops at prompt n, counted from 0: no answers leave the reference prompt open, three leave the
// description prompt. n may not exceed the six answers.
std::string AnswersUpTo(std::size_t n) {
  std::string keys;
  for (std::size_t i = 0; i < n; ++i) keys += kAnswers[i] + "<ret>";
  return keys;
}

TEST(RegisterUpdate, AllAsksTheSixPromptsInTurn) {
  const struct {
    // The description box is the one that needs row 24. Prompts break after column 41: the 20
    // characters of "Enter Description: [" and 21 cells fit on row 23, and the other 9 of the 30
    // cells go to row 24 with the closing bracket.
    std::string row23, row24;
    int cursor_column;
  } prompts[] = {
      {"Enter Reference: [   ]", "", 19},  {"Enter Number: [        ]", "", 16},
      {"Enter Revision: [   ]", "", 18},   {"Enter Description: [", "         ]", 21},
      {"Enter Date: [         ]", "", 14}, {"Enter Issued to: [                 ]", "", 19},
  };
  for (std::size_t n = 0; n < std::size(prompts); ++n) {
    Session s;
    s.Run(Register("UA5<ret>" + AnswersUpTo(n)));
    SCOPED_TRACE(prompts[n].row23);
    EXPECT_EQ(s.Trimmed(21), "Updating data...");
    EXPECT_EQ(s.Trimmed(22), "Enter Row no: [5  ]");
    EXPECT_EQ(s.Trimmed(23), prompts[n].row23);
    EXPECT_EQ(s.Trimmed(24), prompts[n].row24);
    EXPECT_EQ(s.Trimmed(25), "");
    EXPECT_EQ(s.CursorColumn(), prompts[n].cursor_column);
    EXPECT_EQ(s.CursorRow(), 23);
    // The row prompt has stamped today's date already.
    EXPECT_EQ(s.Trimmed(1), Pad("    Updated... 22/12/2026", 59) + "      FILE REF: None");
  }
}

TEST(RegisterUpdate, AllFillsTheRowField) {
  const struct {
    // The first case is compared with a line written out by hand, the second with PageLine, so a
    // mistake in the helper cannot hide in both.
    std::vector<std::string> answers;
    std::string line;
  } cases[] = {
      {kAnswers, "  5 A1  D-100    B   Ground floor plan              1/2/2026  Client, Architect"},
      // Enter alone stores an empty field, shown as blanks.
      {{"A1", "D-100", "", "Ground floor plan", "", "Client"},
       PageLine(5, {"A1", "D-100", "", "Ground floor plan", "", "Client"})},
  };
  for (const auto& c : cases) {
    std::string keys = "UA5<ret>";
    for (const std::string& answer : c.answers) keys += answer + "<ret>";
    Session s;
    s.Run(Register(keys));
    // Table row 5 is screen row 9. The last answer leads back to the main menu without another
    // key.
    EXPECT_EQ(s.Trimmed(9), c.line);
    // Line() keeps trailing blanks, so these two checks also cover the padding that Trimmed()
    // drops.
    EXPECT_EQ(s.Line(9).substr(kTitleColumn - 1, 30), Pad(c.answers[3], 30));
    EXPECT_EQ(s.Line(9).substr(kIssuedColumn - 1, 17), Pad(c.answers[5], 17));
    // Filling row 5 must leave the empty row above it as it was.
    EXPECT_EQ(s.Trimmed(8), "  4 " + kEmptyRow);
    EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
  }
}

TEST(RegisterUpdate, LongDescriptionPromptIsCleanedUpAfterItsEntry) {
  // The 70 characters are far more than the 30 stored, enough to run over all the prompt rows: 21
  // on row 23, 41 on row 24 and the last 8 on row 25.
  const std::string typed = Repeat("Section through stair core ", 3).substr(0, 70);
  Session before;
  before.Run(Register("UA5<ret>" + AnswersUpTo(3) + typed));
  // The typed text runs over the last two lines of the prompt area.
  EXPECT_EQ(before.Line(23), "Enter Description: [" + typed.substr(0, 21) + std::string(39, ' '));
  EXPECT_EQ(before.Line(24).substr(0, 41), typed.substr(21, 41));
  EXPECT_EQ(before.Line(25).substr(0, 8), typed.substr(62));

  // The date prompt needs only row 23. Rows 24 and 25 must be blanked as well, or the overrun text
  // would stay below it.
  Session after;
  after.Run(Register("UA5<ret>" + AnswersUpTo(3) + typed + "<ret>"));
  EXPECT_EQ(after.Trimmed(23), "Enter Date: [         ]");
  EXPECT_EQ(after.Trimmed(24), "");
  EXPECT_EQ(after.Trimmed(25), "");
  EXPECT_EQ(after.CursorColumn(), 14);
  EXPECT_EQ(after.CursorRow(), 23);

  Session done;
  done.Run(Register("UA5<ret>" + AnswersUpTo(3) + typed + "<ret>" + "1/2/2026<ret>Client<ret>"));
  // Takes one cell more than the field: the stored text ends in "Sec", and the 31st cell must be
  // the separating blank, not the "t" typed next.
  EXPECT_EQ(done.Line(9).substr(kTitleColumn - 1, 31), typed.substr(0, 30) + " ");
  EXPECT_EQ(done.Line(9).substr(kDateColumn - 1, 9), "1/2/2026 ");
}

TEST(RegisterUpdate, EachChangeGoesToItsFieldCutToItsWidth) {
  // `menu` holds the keys from the main menu to the row prompt, and `field` is the field's place
  // in the file. Cutting counts characters, not bytes: 35 "é" become 30, which is 60 bytes.
  const struct {
    std::string menu;
    std::size_t field;
    std::string entry, stored;
  } cases[] = {
      {"UDR", 0, "ABCDE", "ABC"},
      {"UDN", 1, "DRG-12345-X", "DRG-1234"},
      {"UDD", 3, "General arrangement, ground and first floors", "General arrangement, ground an"},
      {"UDD", 3, Repeat("é", 35), Repeat("é", 30)},
      {"UIR", 2, "P10a", "P10"},
      {"UID", 4, "12/12/2026x", "12/12/202"},
      {"UII", 5, "Client, Architect, Engineer", "Client, Architect"},
      {"UII", 5, "Ärzte, Ämter, Öffentlichkeit", "Ärzte, Ämter, Öff"},
  };
  for (const auto& c : cases) {
    Session s;
    // The change is made in row 1, then FS saves and the blank passes the message. The file was
    // never named, so it is saved as None.REG.
    s.Run(Register(c.menu + "1<ret>" + c.entry + "<ret>FS "));
    const std::vector<std::string> lines = SplitLines(s.dir().Get("None.REG"));
    // Name and row count, six fields for the one row, then description, day, month and year: 2 + 6
    // + 4 lines.
    ASSERT_EQ(lines.size(), 12u) << c.menu;
    for (std::size_t f = 0; f < 6; ++f) {
      // The entry is padded by the page display before the save.
      const std::string expected = f == c.field ? c.stored : Pad(".", kWidths[f]);
      // The fields start at index 2, after name and count. Checking all six shows that an entry
      // did not land in a neighbouring field.
      EXPECT_EQ(lines[2 + f], expected) << c.menu << " field " << f;
    }
  }
}

TEST(RegisterUpdate, MenusShowTheirChoices) {
  const struct {
    std::string keys;
    std::vector<std::string> lines;
  } cases[] = {
      {"U", {"A)ll         O)ther", "D)rawing     M)enu", "I)ssued"}},
      {"UD", {"R)eference       M)enu", "N)umber", "D)escription"}},
      {"UI", {"R)evision      M)enu", "D)ate", "I)ssued to"}},
      {"UO", {"N)ame", "D)elete", "M)enu"}},
  };
  for (const auto& c : cases) {
    Session s;
    s.Run(Register(c.keys));
    EXPECT_EQ(s.Trimmed(21), "UPDATE MENU") << c.keys;
    // '#' marks a bright cell and '.' a normal one. "UPDATE MENU" has 11 letters, so the twelfth
    // cell must be normal again.
    EXPECT_EQ(s.Bright(21).substr(0, 12), "###########.") << c.keys;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(s.Trimmed(22 + static_cast<int>(i)), c.lines[i]) << c.keys;
    EXPECT_EQ(s.Bright(22), std::string(80, '.')) << c.keys;
    // One blank after the title, then the cursor: 11 + 2 = 13. The nested menus keep the same
    // title, so only the choices tell them apart.
    EXPECT_EQ(s.CursorColumn(), 13) << c.keys;
    EXPECT_EQ(s.CursorRow(), 21) << c.keys;
  }
}

// The drawing numbers identify the rows in the sort tests. Both 99 and 100 are there because they
// change places between numeric and text order: as text "100" comes before "99", since '1' is less
// than '9'.
const std::string kDrainage = RegisterFile(" SRT",
                                           {{"B", "99", "A", "Site plan", "3/1/2025", "Zed"},
                                            {"C", "100", "B", "Elevations", "4/1/2025", "Amy"},
                                            {"A", "A-7", "C", "Drainage", "5/1/2025", "Max"}},
                                           "Sort fixture", "1", "2", "2025");

TEST(RegisterSort, MenuAndPromptEndingWithABlank) {
  Session menu;
  menu.dir().Put("SRT.REG", kDrainage);
  menu.Run(Register(Load("SRT") + "S"));
  EXPECT_EQ(menu.Trimmed(21), "SORT MENU");
  EXPECT_EQ(menu.Trimmed(22), "R)eference       M)enu");
  EXPECT_EQ(menu.Trimmed(23), "N)umber");
  EXPECT_EQ(menu.Trimmed(24), "D)escription");
  EXPECT_EQ(menu.CursorColumn(), 11);

  Session prompt;
  prompt.dir().Put("SRT.REG", kDrainage);
  prompt.Run(Register(Load("SRT") + "SN"));
  // The question is 18 characters long. Its final blank cannot be seen on the screen, so the
  // cursor in column 20, not 19, is what proves it.
  EXPECT_EQ(prompt.Line(21).substr(0, 20), "Sort Up/Down (u/d)  ");
  EXPECT_EQ(prompt.Trimmed(22), "");
  EXPECT_EQ(prompt.CursorColumn(), 20);
  EXPECT_EQ(prompt.CursorRow(), 21);
}

TEST(RegisterSort, OrdersByTheChosenColumnAsText) {
  const struct {
    // After S come the column and then the direction. "u" and "U" sort upwards; "d" and Enter
    // alone sort downwards.
    std::string keys;
    std::vector<std::string> numbers;
  } cases[] = {
      {"SNu", {"100", "99", "A-7"}},  // drawing numbers sort as text
      {"SNU", {"100", "99", "A-7"}},
      {"SNd", {"A-7", "99", "100"}},
      {"SN<ret>", {"A-7", "99", "100"}},
      {"SRu", {"A-7", "99", "100"}},
      {"SRd", {"100", "99", "A-7"}},
      {"SDu", {"A-7", "100", "99"}},
      {"SDd", {"99", "100", "A-7"}},
      // Revision and issue list are no sort columns: nothing moves.
      {"SIu", {"99", "100", "A-7"}},
      {"SVu", {"99", "100", "A-7"}},
      {"SM", {"99", "100", "A-7"}},
  };
  for (const auto& c : cases) {
    Session s;
    s.dir().Put("SRT.REG", kDrainage);
    s.Run(Register(Load("SRT") + c.keys));
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(s.Line(5 + static_cast<int>(i)).substr(kNumberColumn - 1, 8), Pad(c.numbers[i], 8)) << c.keys;
    EXPECT_EQ(s.Trimmed(21), "MAIN MENU") << c.keys;
  }
}

TEST(RegisterSort, KeysHoldTheWholeThirtyCharacterDescription) {
  // The two titles differ only in their last character.
  Session s;
  // Both titles have exactly 30 characters and the later one comes first. Only a comparison that
  // reaches the 30th character makes the rows change places; the references are equal, so the
  // numbers show which row is which.
  s.dir().Put("ELV.REG", RegisterFile("ELV",
                                      {{"A", "1", "A", "Elevation sheet north side 1-B", "1/1/2025", "X"},
                                       {"A", "2", "A", "Elevation sheet north side 1-A", "1/1/2025", "X"}},
                                      "", "1", "1", "2025"));
  s.Run(Register(Load("ELV") + "SDu"));
  EXPECT_EQ(s.Line(5).substr(kNumberColumn - 1, 8), "2       ");
  EXPECT_EQ(s.Line(6).substr(kNumberColumn - 1, 8), "1       ");
}

TEST(RegisterSort, WholeRowsMoveWithTheirKeys) {
  Session s;
  s.dir().Put("SRT.REG", kDrainage);
  // Sorts and saves in one session, so that the page and the file are both checked for whole rows.
  s.Run(Register(Load("SRT") + "SNuFS "));
  EXPECT_EQ(s.Trimmed(5), PageLine(1, {"C", "100", "B", "Elevations", "4/1/2025", "Amy"}));
  EXPECT_EQ(s.Trimmed(6), PageLine(2, {"B", "99", "A", "Site plan", "3/1/2025", "Zed"}));
  EXPECT_EQ(s.Trimmed(7), PageLine(3, {"A", "A-7", "C", "Drainage", "5/1/2025", "Max"}));
  const std::vector<std::string> lines = SplitLines(s.dir().Get("SRT.REG"));
  // Three rows make 2 + 3 * 6 + 4 = 24 lines. The number is the second field, so it stands at
  // index 3 and then every six lines: 3, 9, 15.
  ASSERT_EQ(lines.size(), 24u);
  // The fixture holds these fields unpadded; they come back padded because the page was displayed
  // before the save.
  EXPECT_EQ(lines[3], "100     ");
  EXPECT_EQ(lines[9], "99      ");
  EXPECT_EQ(lines[15], "A-7     ");
}

TEST(RegisterFiles, FreshSaveWritesTwelveLines) {
  const struct {
    // The second date has a day and a month of one digit, which are written without a leading
    // zero.
    Date today;
    std::string day, month, year;
  } cases[] = {{{2026, 12, 22}, "22", "12", "2026"}, {{2027, 3, 5}, "5", "3", "2027"}};
  for (const auto& c : cases) {
    Session s(c.today);
    s.Run(Register("FS "));
    EXPECT_EQ(s.dir().Names(), std::vector<std::string>{"None.REG"});
    // An untouched table is saved as one row of "." fields, with the count right-aligned in three.
    // The description line is empty.
    EXPECT_EQ(s.dir().Get("None.REG"),
              "None\r\n"
              "  1\r\n"
              ".  \r\n"
              ".       \r\n"
              ".  \r\n"
              ".                             \r\n"
              ".        \r\n"
              ".                \r\n"
              "\r\n" +
                  c.day + "\r\n" + c.month + "\r\n" + c.year + "\r\n");
  }
}

// Fields padded to their widths, as the program writes them after a display.
const std::string kTower =
    JoinLines({" TWR", "  2", "A  ", "DRG-001 ", "P2 ", "General arrangement           ", "7/4/2025 ",
               "Client, Site     ", "S  ", "DRG-002 ", "C1 ", "Façade details" + std::string(16, ' '), "8/4/2025 ",
               "Engineer         ", "Tower block", "7", "4", "2025"});

TEST(RegisterFiles, LoadBackupAndSaveRoundTrip) {
  Session s;
  s.dir().Put("TWR.REG", kTower);
  // Load TWR, a blank past the message, y to the backup question, a blank past that message, then
  // save. kTower is already padded, so the backup and the saved file must both equal it byte for
  // byte.
  s.Run(Register("FLTWR<ret> y FS "));
  EXPECT_EQ(s.dir().Names(), (std::vector<std::string>{"TWR.REG", "TWR.RXG"}));
  EXPECT_EQ(s.dir().Get("TWR.RXG"), kTower);
  EXPECT_EQ(s.dir().Get("TWR.REG"), kTower);
  EXPECT_EQ(Span(s, 6, kTitleColumn, kTitleColumn + 14), "Façade details ");
  // A reference of three letters is held right-aligned in four, which puts two blanks after the
  // colon.
  EXPECT_EQ(s.Trimmed(1), Pad("Tower block    Updated... 7/4/2025", 59) + "      FILE REF:  TWR");
}

TEST(RegisterFiles, LoadAndRestoreReadTheirOwnExtensions) {
  const struct {
    std::string keys, present, message;
    bool loaded;
  } cases[] = {
      {"FLTWR<ret>", "TWR.REG", "Loading data... Succesful", true},
      {"FRTWR<ret>", "TWR.RXG", "Restoring data... Succesful", true},
      {"FLTWR<ret>", "TWR.RXG", "Loading data... File not found", false},
      {"FRTWR<ret>", "TWR.REG", "Restoring data... File not found", false},
      {"FLTWR<ret>", "TWR.ACT", "Loading data... File not found", false},
  };
  for (const auto& c : cases) {
    // This session stops at the message to read it; the second one repeats the keys and goes on to
    // the page.
    Session s;
    s.dir().Put(c.present, kTower);
    s.Run(Register(c.keys));
    EXPECT_EQ(s.Trimmed(23), c.message) << c.keys << c.present;
    EXPECT_EQ(s.Trimmed(24), "Press any key") << c.keys << c.present;

    // Past the pause (and the backup question after a load) the page is drawn again.
    Session after;
    after.dir().Put(c.present, kTower);
    after.Run(Register(c.keys + (c.loaded ? " n" : " ")));
    EXPECT_EQ(after.Line(5).substr(kNumberColumn - 1, 8), c.loaded ? "DRG-001 " : ".       ") << c.keys << c.present;
    EXPECT_EQ(after.Trimmed(21), "MAIN MENU") << c.keys << c.present;
    // Loading, restoring and a declined backup leave the directory as it was: no file is added or
    // renamed.
    EXPECT_EQ(after.dir().Names(), std::vector<std::string>{c.present}) << c.keys << c.present;
  }
}

TEST(RegisterFiles, OverLongFieldsInAFileAreCutToTheirWidths) {
  Session s;
  // Each field is longer than its width, as is the file description (35 for 30). The 18 "ü" are
  // cut to 17 characters, not to 17 bytes.
  s.dir().Put(
      "CUT.REG",
      RegisterFile("CUT", {{"ABCD", "123456789", "P10a", Repeat("x", 31) + "y", "12/12/2026x", Repeat("ü", 18)}},
                   Repeat("d", 35), "1", "2", "2025"));
  s.Run(Register(Load("CUT") + "FS "));
  EXPECT_EQ(s.dir().Get("CUT.REG"), JoinLines({" CUT", "  1", "ABC", "12345678", "P10", Repeat("x", 30), "12/12/202",
                                               Repeat("ü", 17), Repeat("d", 30), "1", "2", "2025"}));
}

TEST(RegisterUpdate, DeleteRemovesTheRow) {
  Session s;
  s.dir().Put("SRT.REG", kDrainage);
  s.Run(Register(Load("SRT") + "UOD1<ret>FS "));
  // Deleting row 1 moves the later rows up, and the saved count falls from 3 to 2.
  EXPECT_EQ(s.Line(5).substr(kNumberColumn - 1, 8), "100     ");
  EXPECT_EQ(s.Line(6).substr(kNumberColumn - 1, 8), "A-7     ");
  EXPECT_EQ(SplitLines(s.dir().Get("SRT.REG"))[1], "  2");
}

TEST(RegisterName, AsksReferenceOnRow22ThenDescriptionOnRow21) {
  const std::string keys = Register(Load("SRT") + "UON");
  Session reference;
  reference.dir().Put("SRT.REG", kDrainage);
  reference.Run(keys);
  EXPECT_EQ(reference.Line(21).substr(0, 17), "Updating data... ");
  EXPECT_EQ(reference.Trimmed(21), "Updating data...");
  EXPECT_EQ(reference.Trimmed(22), "Enter File ref: [    ]");
  EXPECT_EQ(reference.Trimmed(23), "");
  EXPECT_EQ(reference.CursorColumn(), 18);
  EXPECT_EQ(reference.CursorRow(), 22);

  Session description;
  description.dir().Put("SRT.REG", kDrainage);
  description.Run(keys + "DR01<ret>");
  // The same break after column 41 as in the row update, but starting on row 21, so the rest of
  // the box covers the reference prompt on row 22.
  EXPECT_EQ(description.Line(21), "Enter Description: [" + std::string(21, ' ') + std::string(39, ' '));
  EXPECT_EQ(description.Trimmed(22), "         ]");
  EXPECT_EQ(description.Trimmed(23), "");
  EXPECT_EQ(description.CursorColumn(), 21);
  EXPECT_EQ(description.CursorRow(), 21);

  Session done;
  done.dir().Put("SRT.REG", kDrainage);
  // The description is cut to 30 characters, ending in "th". The save goes to the new reference,
  // DR01.REG.
  done.Run(keys + "DR01<ret>Site drawings and more than thirty<ret>FS ");
  // The name change keeps the loaded date.
  EXPECT_EQ(done.Trimmed(1), Pad("Site drawings and more than th    Updated... 1/2/2025", 59) + "      FILE REF: DR01");
  const std::vector<std::string> lines = SplitLines(done.dir().Get("DR01.REG"));
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "DR01");
  // With three rows the description follows at index 2 + 18 = 20, and the date takes the last
  // three lines.
  EXPECT_EQ(lines[20], "Site drawings and more than th");
  EXPECT_EQ(lines[21], "1");
  EXPECT_EQ(lines[22], "2");
  EXPECT_EQ(lines[23], "2025");
}

TEST(RegisterPrint, TitledTableWithClosingFormFeed) {
  Session s;
  s.dir().Put("TWR.REG", kTower);
  s.Run(Register(Load("TWR") + "PT"));
  const std::string row1 = "  1 A   DRG-001  P2  General arrangement            7/4/2025  Client, Site     ";
  const std::string row2 = "  2 S   DRG-002  C1  Façade details                 8/4/2025  Engineer         ";
  EXPECT_EQ(row1.size(), 79u);
  // Both rows are 79 columns wide on paper; size() counts bytes.
  EXPECT_EQ(row2.size(), 80u);  // ç is two bytes
  // Paper differs from the page: only the rows in use are printed, and they keep their trailing
  // blanks. The last row ends in a carriage return and a form feed instead of a line feed, which
  // ejects the page.
  EXPECT_EQ(s.printer().Printed(),
            "REGISTER\r\n"
            "\r\n"
            "FILE REF:  TWR    Tower block    Updated... 7/4/2025\r\n"
            "\r\n"
            "\r\n" +
                kHeadingLine + "\r\n" + "\r\n" + row1 + "\r\n" + row2 + "\r\f");
  // The whole table goes out as a single print job.
  EXPECT_EQ(s.printer().jobs().size(), 1u);
  EXPECT_EQ(s.Trimmed(21), "MAIN MENU");
}

}  // namespace
}  // namespace korveda::testing
