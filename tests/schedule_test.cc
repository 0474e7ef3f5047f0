// SCHEDULE from the suite's title screen: its data file, the grid page and
// KEY panel, the row and column updates and the two print-outs.
#include "apps/schedule/schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_file_text.h"
#include "framework/areas.h"
#include "harness.h"

namespace korveda::testing {
namespace {

// S on the suite menu, then a key for the help page.
constexpr std::string_view kStart = "S ";

// One half of a grid row as a new table shows it: 18 placeholder cells of two characters, 36 in
// all. Tests cut pieces out of it by character, so cell n of the half starts at offset 2 * (n -
// 1).
const std::string kDotCells = [] {
  std::string out;
  for (int i = 0; i < 18; ++i) out += ". ";
  return out;
}();

/// One row as its 40 file lines.
struct SRow {
  // The defaults make up a placeholder row, the same that the program puts in a slot nobody has
  // filled, so a test sets just the fields it is about.
  std::string ref = ".";
  std::string activity = ".";
  std::string by = ".";
  std::string pct = ".";
  // A cell is two characters wide, so its placeholder is a dot and a blank, unlike the lone dot of
  // the four fields. Index 0 is column A and index 35 is column 9.
  std::vector<std::string> cells = std::vector<std::string>(36, ". ");
};

// Each text is padded to exactly 11 characters, the width of a key text: "key1" takes 7 blanks and
// "key10" takes 6. At full width neither the load's cut nor the panel's padding changes them, so a
// file can be compared whole after a save.
std::vector<std::string> TwelveKeys() {
  std::vector<std::string> keys;
  for (int i = 1; i <= 12; ++i) keys.push_back("key" + std::to_string(i) + std::string(i < 10 ? 7 : 6, ' '));
  return keys;
}

/// The bytes of a data file; count_line overrides the row count line.
std::string FileBytes(const std::string& ref, const std::vector<SRow>& rows, const std::string& description = "Plan",
                      const std::vector<std::string>& keys = TwelveKeys(), std::string count_line = "") {
  // The rows are left empty here and appended below. The file then has 18 + 40 * rows lines:
  // reference, count, the row blocks, description, three date lines and twelve key texts.
  DataFileText file{ref, {}, description, {"5", "3", "1989"}, keys};
  // An empty count_line keeps the count that goes with the rows; a test passes one only to make
  // the count disagree with them.
  if (!count_line.empty()) file.count_line = count_line;
  for (const SRow& row : rows) {
    file.rows.push_back({row.ref, row.activity, row.by, row.pct});
    // The 36 cells follow the four fields, which gives the 40 lines of a row block.
    file.rows.back().insert(file.rows.back().end(), row.cells.begin(), row.cells.end());
  }
  return file.Bytes();
}

/// A saved file, read back by row.
struct Saved {
  std::vector<std::string> lines;
  explicit Saved(const std::string& bytes) : lines(SplitLines(bytes)) {}
  // This is the number written in the file, not the number of row blocks found; tests that care
  // about both also check the number of lines.
  int Count() const { return std::stoi(lines.at(1)); }
  /// Field 0-3 of row r, trailing blanks left out.
  std::string Field(int r, int f) const { return Trim(lines.at(static_cast<std::size_t>(2 + 40 * (r - 1) + f))); }
  /// Cell of row r, column 1-36, as saved.
  std::string Cell(int r, int c) const { return lines.at(static_cast<std::size_t>(5 + 40 * (r - 1) + c)); }
  std::string Ref(int r) const { return Field(r, 0); }
};

/// Rows whose references are 1, 2, 3 ... and whose first cells hold a1, b1 ...
std::vector<SRow> NumberedRows(int count) {
  // References keep the full row number, so a moved or lost row can be told from its neighbours,
  // while the marks in the two-character fields keep the last digit only: row 10 holds b0, a0 and
  // z0. The first and last cell are marked because shifts and wrong offsets show at the ends of a
  // row first.
  std::vector<SRow> rows(static_cast<std::size_t>(count));
  for (int r = 1; r <= count; ++r) {
    SRow& row = rows[static_cast<std::size_t>(r - 1)];
    row.ref = std::to_string(r);
    row.activity = "Activity " + std::to_string(r);
    row.by = "b" + std::to_string(r % 10);
    row.pct = std::to_string(r % 100);
    row.cells[0] = "a" + std::to_string(r % 10);
    row.cells[35] = "z" + std::to_string(r % 10);
  }
  return rows;
}

// F and S choose the save, and the blank is the key press that the save waits for. Without it the
// next key of a script would be swallowed there.
constexpr std::string_view kSave = "FS ";

/// The grid's half on the page: 18 cells of two columns from column 44.
constexpr Area kGridArea{44, 3, 79, 19};

/// Screen row 3-19 of the grid, blanks kept.
std::string GridRow(const Session& s, int row) {
  // Blanks have to be kept because a hidden grid is all blanks, and the tests compare the full 36
  // characters. Table row r of the first page stands on screen row r + 4, so row 1 is GridRow(s,
  // 5).
  return s.Lines(kGridArea, true).at(static_cast<std::size_t>(row - kGridArea.top));
}

/// The KEY panel's rows, trailing blanks left out.
std::vector<std::string> KeyPanel(const Session& s) { return s.Lines(schedule::kKeyArea); }

// The texts run down the panel, not across: 1 to 4 in the first column, 5 to 8 in the second, 9 to
// 12 in the third. Each takes 11 characters and a separating blank, so the columns start 12 apart.
const std::vector<std::string> kPlaceholderPanel = {"KEY:", ".           .           .", ".           .           .",
                                                    ".           .           .", ".           .           ."};

// ---------------------------------------------------------------- data file

TEST(ScheduleFile, ACountOfZeroHasNoRowBlocks) {
  Session s;
  const std::string file = FileBytes("ZERO", {}, "Nothing yet");
  // Reference, count, description, three date lines and twelve key texts make 18. The check makes
  // sure the input really has no row block before the program sees it.
  ASSERT_EQ(SplitLines(file).size(), 18u);
  s.dir().Put("ZERO.SHD", file);
  s.Run(std::string(kStart) + Load("ZERO") + std::string(kSave));
  // The rows on screen are those held before; the file comes back as it was.
  EXPECT_EQ(s.dir().Get("ZERO.SHD"), file);
  // The title line is the description, four blanks and the date. With an empty description it
  // starts with the four blanks, and a table without a date shows the program's name instead.
  EXPECT_EQ(TitleLine(s), "Nothing yet    Updated... 5/3/1989");
  EXPECT_EQ(s.Trimmed(5).substr(0, 8), "  1 .   ");
}

TEST(ScheduleFile, LongLinesAreCutOnLoadAndEmptyCellsShowBlank) {
  Session s;
  SRow row;
  row.ref = "ABCDE";
  row.activity = std::string(30, 'x');
  row.by = "XYZ";
  row.pct = "1000";
  row.cells[0] = "ABC";                    // A: cut to two
  row.cells[1] = "";                       // B: empty, shown as two blanks
  row.cells[2] = "\xc3\xa9\xe2\x82\xac!";  // C: two characters of two and three bytes
  row.cells[3] = "Q";                      // D: shown with a blank after it
  row.cells[20] = "";                      // U: never shown, so never padded
  // The key texts cover the cases around the width of 11: 16 characters, 2, 12, and 12 characters
  // of two bytes each. A cut made by bytes would pass the plain ones and fail the last.
  std::vector<std::string> keys = TwelveKeys();
  keys[0] = "abcdefghijklmnop";
  keys[1] = "ab";
  keys[2] = std::string(12, 'k');
  std::string twelve_e;
  for (int i = 0; i < 12; ++i) twelve_e += "\xc3\xa9";
  keys[3] = twelve_e;
  // The file name and the reference inside differ on purpose. The load cuts CUTTING to four
  // characters, and the save then names its file after the reference, so the result is in CUTT.SHD
  // and not in CUT.SHD.
  s.dir().Put("CUT.SHD", FileBytes("CUTTING", {row}, std::string(35, 'd'), keys));
  s.Run(std::string(kStart) + Load("CUT") + std::string(kSave));

  ASSERT_TRUE(s.dir().Has("CUTT.SHD"));
  const Saved saved(s.dir().Get("CUTT.SHD"));
  ASSERT_EQ(saved.lines.size(), 58u);
  EXPECT_EQ(saved.lines[0], "CUTT");
  EXPECT_EQ(saved.lines[2], "ABC");
  EXPECT_EQ(saved.lines[3], std::string(27, 'x'));
  EXPECT_EQ(saved.lines[4], "XY");
  EXPECT_EQ(saved.lines[5], "100");
  EXPECT_EQ(saved.Cell(1, 1), "AB");
  // Showing a cell pads the held value too, so the empty cell of column B is saved as two blanks.
  // Column U is in the half that was not shown and is saved as empty as it came.
  EXPECT_EQ(saved.Cell(1, 2), "  ");
  EXPECT_EQ(saved.Cell(1, 3), "\xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(saved.Cell(1, 4), "Q ");
  EXPECT_EQ(saved.Cell(1, 21), "");
  EXPECT_EQ(saved.lines[42], std::string(30, 'd'));
  EXPECT_EQ(saved.lines[46], "abcdefghijk");
  // A short key text is cut but not padded by the load, although the panel shows it in 11 columns.
  EXPECT_EQ(saved.lines[47], "ab");
  EXPECT_EQ(saved.lines[48], std::string(11, 'k'));
  // Eleven characters of two bytes each are 22 bytes.
  EXPECT_EQ(saved.lines[49], twelve_e.substr(0, 22));
  // On screen the empty cell is two blanks and the one-letter code has a blank after it.
  EXPECT_EQ(s.Line(5).substr(43, 13), "AB  \xc3\xa9\xe2\x82\xacQ . ");
}

TEST(ScheduleFile, CountsOutsideTheTableAreRefused) {
  // One above the capacity of 171, a negative number and no number at all.
  for (const char* count : {"172", " -1", "abc"}) {
    Session s;
    s.dir().Put("BAD.SHD", FileBytes("BAD", NumberedRows(2), "Bad", TwelveKeys(), count));
    // The script stops right after the name is entered, with no key for what follows, so the
    // message is still on screen when it is checked.
    s.Run(std::string(kStart) + "FLBAD<ret>");
    EXPECT_EQ(MenuLine(s, 22), "Enter Filename: [BAD ]") << count;
    EXPECT_EQ(MenuLine(s, 23), "Loading data... Invalid format") << count;
    // The table and the KEY panel are those of before the load.
    EXPECT_EQ(TitleLine(s), "SCHEDULE") << count;
    EXPECT_EQ(KeyPanel(s), kPlaceholderPanel) << count;
  }
  // 171 rows fit.
  Session s;
  s.dir().Put("FULL.SHD", FileBytes("FULL", NumberedRows(171)));
  // DU goes to the page that ends with the last row, which puts row 171 on screen row 19. Its
  // reference is 171 as well, hence the number twice.
  s.Run(std::string(kStart) + Load("FULL") + "DU");
  EXPECT_EQ(s.Trimmed(19).substr(0, 7), "171 171");
}

TEST(ScheduleFile, BackupQuestionHasNoBlankAndRestoreComesBack) {
  const std::string file = FileBytes("BK", NumberedRows(2));
  {
    Session s;
    s.dir().Put("BK.SHD", file);
    s.Run(std::string(kStart) + "FLBK<ret> ");
    EXPECT_EQ(MenuLine(s, 21), "Backup data (y/n)?");
    // The question is 18 characters long, so a cursor on column 19 stands directly after it.
    EXPECT_EQ(s.CursorColumn(), 19);
    EXPECT_EQ(s.CursorRow(), 21);
  }
  {
    // The backup moves the file, C)lear then saves without asking, and the
    // restore reads the moved file back with its key.
    Session s;
    s.dir().Put("BK.SHD", file);
    // The keys in turn: load BK and leave its message, y for the backup and a key, C)lear with its
    // key, then restore BK, leave the message and answer n to the second backup question.
    s.Run(std::string(kStart) + "FLBK<ret> y " + "FC " + "FRBK<ret> n");
    EXPECT_EQ(s.dir().Names(), (std::vector<std::string>{"BK.SHD", "BK.SXD"}));
    EXPECT_EQ(s.dir().Get("BK.SXD"), file);
    // BK.SHD was moved away by the backup, so the one found here was written by C)lear and must
    // still hold the rows from before the clearing.
    EXPECT_EQ(Saved(s.dir().Get("BK.SHD")).Ref(2), "2");
    EXPECT_EQ(TitleLine(s), "Plan    Updated... 5/3/1989");
    EXPECT_EQ(s.Line(6).substr(0, 8), "  2 2   ");
    EXPECT_EQ(KeyPanel(s)[1], "key1        key5        key9");
  }
}

// ---------------------------------------------------------------- display

TEST(ScheduleDisplay, FirstScreenShowsTheGridLettersAndTheKeyPanel) {
  Session s;
  s.Run(kStart);
  EXPECT_EQ(TitleLine(s), "SCHEDULE");
  // The reference is right-aligned at the end of the line. A table without one shows None, and
  // None.SHD is also the file that a save without a reference writes.
  EXPECT_EQ(s.Line(1).substr(59, 20), "      FILE REF: None");
  EXPECT_EQ(s.Trimmed(3), "    Ref Programme description       By %   A B C D E F G H I J K L M N O P Q R");
  EXPECT_EQ(s.Trimmed(4), "");
  const int numbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 15; ++i) {
    const std::string line = s.Line(5 + i);
    EXPECT_EQ(line.substr(0, 4), Right(std::to_string(numbers[i]), 3) + " ");
    // These 39 characters are the reference (3), description (27), by (2) and percentage (3), each
    // with a blank after it. With the 4 of the row number they end at column 43, and the grid
    // begins at 44.
    EXPECT_EQ(line.substr(4, 39), ".   ." + std::string(26, ' ') + " .  .   ") << i;
    EXPECT_EQ(line.substr(43, 36), kDotCells);
  }
  EXPECT_EQ(s.Trimmed(20), "");
  EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
  EXPECT_EQ(MenuLine(s, 22).substr(0, 19), "F)ile        P)rint");
  EXPECT_EQ(MenuLine(s, 23).substr(0, 18), "D)isplay     Q)uit");
  EXPECT_EQ(MenuLine(s, 24).substr(0, 7), "U)pdate");
  EXPECT_EQ(KeyPanel(s), kPlaceholderPanel);
}

TEST(ScheduleDisplay, RightHalfShowsColumnsSToNine) {
  Session s;
  SRow row;
  // The labels stand in column order: A to Z are columns 1 to 26, and 0 to 9 are 27 to 36. Each
  // cell holds its own label, so a column shown in the wrong place names itself.
  const std::string labels = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (std::size_t c = 0; c < 36; ++c) row.cells[c] = labels.substr(c, 1) + "x";
  s.dir().Put("HALF.SHD", FileBytes("HALF", {row}));
  s.Run(std::string(kStart) + Load("HALF") + "DR" + "DM");
  // 18 letters with 17 blanks between them are 35 characters; the blank after the last one is left
  // out of the comparison.
  EXPECT_EQ(s.Line(3).substr(43, 35), "S T U V W X Y Z 0 1 2 3 4 5 6 7 8 9");
  EXPECT_EQ(GridRow(s, 5), "SxTxUxVxWxXxYxZx0x1x2x3x4x5x6x7x8x9x");
  // M)enu keeps the half and goes back to the first page.
  EXPECT_EQ(s.Line(8).substr(0, 4), "  4 ");
  Session left;
  left.dir().Put("HALF.SHD", FileBytes("HALF", {row}));
  left.Run(std::string(kStart) + Load("HALF") + "DR" + "DL");
  EXPECT_EQ(left.Line(3).substr(43, 35), "A B C D E F G H I J K L M N O P Q R");
  EXPECT_EQ(GridRow(left, 5), "AxBxCxDxExFxGxHxIxJxKxLxMxNxOxPxQxRx");
}

TEST(ScheduleDisplay, GridTwiceRestoresTheDots) {
  SRow row;
  // One cell for each thing the toggle can meet on the left half: a code, which stays, two blanks,
  // which turn into a placeholder, and from column C on placeholders, which turn into blanks.
  row.cells[0] = "XX";
  row.cells[1] = "  ";
  row.cells[25] = ".";  // never padded: left alone by the toggle
  const std::string file = FileBytes("GRID", {row});
  {
    Session s;
    s.dir().Put("GRID.SHD", file);
    s.Run(std::string(kStart) + Load("GRID") + "DG" + std::string(kSave));
    EXPECT_EQ(GridRow(s, 5), "XX. " + std::string(32, ' '));
    // The toggle also reaches rows beyond the row count. The table has one row here, yet the
    // placeholder rows under it lose their dots as well.
    EXPECT_EQ(GridRow(s, 6), std::string(36, ' '));
    EXPECT_EQ(GridRow(s, 19), std::string(36, ' '));
    const Saved saved(s.dir().Get("GRID.SHD"));
    EXPECT_EQ(saved.Cell(1, 1), "XX");
    EXPECT_EQ(saved.Cell(1, 2), ". ");
    EXPECT_EQ(saved.Cell(1, 3), "  ");
    EXPECT_EQ(saved.Cell(1, 26), ".");
    // Column 36 is on the half that is not shown, so the toggle works on all columns and not only
    // on those on screen.
    EXPECT_EQ(saved.Cell(1, 36), "  ");
  }
  {
    Session s;
    s.dir().Put("GRID.SHD", file);
    s.Run(std::string(kStart) + Load("GRID") + "DGDG" + "DU");
    // The second toggle swaps the two kinds of cell back: B is two blanks again and the dots
    // return from C on. The first two cells take 4 characters, so the rest of the row is the dots
    // from offset 4.
    EXPECT_EQ(GridRow(s, 5), "XX  " + std::string(kDotCells).substr(4));
    for (int line = 6; line <= 19; ++line) EXPECT_EQ(GridRow(s, line), kDotCells) << line;
  }
}

// ---------------------------------------------------------------- KEY panel

TEST(ScheduleKeyPanel, StaysOnScreenUnderEveryMenuAndPrompt) {
  const char* const scripts[] = {
      "F",          "D",   "U",        "UH",   "UO",   "UOI",       "UOD",  "P",   "UHR",       "UHRx<ret>",
      "UHD1<ret>",  "US",  "US1<ret>", "UOIC", "UOIR", "UODC",      "UODR", "UOC", "UOC1<ret>", "UON",
      "UONab<ret>", "UOK", "FL",       "FS",   "FC",   "UOKa<ret>", "Q",    "DG",  "UM",        "PT",
  };
  // Each script stops in a different place and the screen is read as it stands there: an open
  // menu, a waiting prompt, a refused entry or a finished command.
  for (const char* script : scripts) {
    Session s;
    s.Run(std::string(kStart) + script);
    // This holds for UOKa<ret> too: the first key text has been entered, but the panel still shows
    // the old ones while the second is being asked.
    EXPECT_EQ(KeyPanel(s), kPlaceholderPanel) << script;
  }
}

TEST(ScheduleKeyPanel, ShowsLoadedKeysNewKeysAndClearedKeys) {
  Session s;
  s.dir().Put("KEYS.SHD", FileBytes("KEYS", NumberedRows(1)));
  s.Run(std::string(kStart) + Load("KEYS"));
  EXPECT_EQ(KeyPanel(s),
            (std::vector<std::string>{"KEY:", "key1        key5        key9", "key2        key6        key10",
                                      "key3        key7        key11", "key4        key8        key12"}));
  // New data clears them again.
  Session clear;
  clear.dir().Put("KEYS.SHD", FileBytes("KEYS", NumberedRows(1)));
  // The n answers the question that C)lear puts while the loaded file is still in place.
  // Afterwards the panel is back to the placeholders.
  clear.Run(std::string(kStart) + Load("KEYS") + "FCn");
  EXPECT_EQ(KeyPanel(clear), kPlaceholderPanel);
  // A failed load keeps the panel as it was.
  Session missing;
  missing.dir().Put("KEYS.SHD", FileBytes("KEYS", NumberedRows(1)));
  // No NONE.SHD exists, so the load fails after the name is entered; the blank leaves its message.
  missing.Run(std::string(kStart) + Load("KEYS") + "FLNONE<ret> ");
  EXPECT_EQ(KeyPanel(missing)[1], "key1        key5        key9");
}

TEST(ScheduleKeyPanel, KeyAsksTwelveTextsInTurn) {
  // Enter alone at each: all twelve blank, the panel empty apart from "KEY:".
  {
    Session s;
    // Enter alone does not keep the old text: an empty entry replaces the placeholder with blanks.
    std::string keys = std::string(kStart) + "UOK";
    for (int i = 0; i < 12; ++i) keys += "<ret>";
    s.Run(keys + std::string(kSave));
    EXPECT_EQ(KeyPanel(s), (std::vector<std::string>{"KEY:", "", "", "", ""}));
    const Saved saved(s.dir().Get("None.SHD"));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(saved.lines[46 + static_cast<std::size_t>(i)], std::string(11, ' '));
  }
  // The prompt for the fifth text, after four were typed.
  {
    Session s;
    s.Run(std::string(kStart) + "UOKa<ret>b<ret>c<ret>d<ret>");
    EXPECT_EQ(MenuLine(s, 21).substr(0, 11), "Change data");
    EXPECT_EQ(MenuLine(s, 22).substr(0, 9), "Key no: 5");
    EXPECT_EQ(s.Line(23).substr(0, 25), "Enter text: [           ]");
    // The prompt up to its bracket is 13 characters, so the first typed character goes to column
    // 14.
    EXPECT_EQ(s.CursorColumn(), 14);
    EXPECT_EQ(s.CursorRow(), 23);
  }
  // Typed texts are cut to 11 and padded to 11.
  {
    Session s;
    std::string keys = std::string(kStart) + "UOK";
    // Only the second text is too long, 14 letters against 11. The others are short, so one run
    // shows both the cut and the padding.
    for (int i = 1; i <= 12; ++i) keys += (i == 2 ? std::string("abcdefghijklmn") : "t" + std::to_string(i)) + "<ret>";
    s.Run(keys + std::string(kSave));
    EXPECT_EQ(KeyPanel(s)[1], "t1          t5          t9");
    // A text of full width leaves just the separating blank before the next one. Row 2 of the
    // panel holds texts 2, 6 and 10.
    EXPECT_EQ(KeyPanel(s)[2], "abcdefghijk t6          t10");
    const Saved saved(s.dir().Get("None.SHD"));
    EXPECT_EQ(saved.lines[46], "t1         ");
    EXPECT_EQ(saved.lines[47], "abcdefghijk");
    EXPECT_EQ(saved.lines[57], "t12        ");
    // Key texts do not stamp the date.
    EXPECT_EQ(TitleLine(s), "SCHEDULE");
  }
}

// ---------------------------------------------------------------- row updates

TEST(ScheduleUpdates, RowPromptRefusesNumbersOutsideTheTableUnderItsHeading) {
  struct Case {
    const char* menu;
    const char* heading;
  };
  const Case cases[] = {
      {"UHR", "Change data..."},  {"US", "Change data..."},   {"UOIR", "Insert data..."},
      {"UODR", "Delete data..."}, {"UOC", "Copy From/To..."},
  };
  for (const Case& c : cases) {
    // Just below and just above the valid range of 1 to 171, then no number, nothing at all and a
    // negative number.
    for (const char* entry : {"0", "172", "abc", "", "-3"}) {
      Session s;
      s.Run(std::string(kStart) + c.menu + entry + "<ret>");
      EXPECT_EQ(MenuLine(s, 21), c.heading) << c.menu << " " << entry;
      // The prompt is asked again with an empty field. Since the refused entry is gone, the next
      // attempt starts from nothing.
      EXPECT_EQ(MenuLine(s, 22), "Enter Row no: [   ]") << c.menu << " " << entry;
      EXPECT_EQ(s.CursorColumn(), 16);
      EXPECT_EQ(s.CursorRow(), 22);
      // The new date is shown only once a number is taken.
      EXPECT_EQ(TitleLine(s), "SCHEDULE") << c.menu << " " << entry;
    }
  }
  Session s;
  s.Run(std::string(kStart) + "UHR171<ret>Z<ret>" + std::string(kSave));
  const Saved saved(s.dir().Get("None.SHD"));
  // Taking a row number beyond the count raises the count to it, even though only this row gets a
  // value; the slots between are saved as placeholder rows.
  EXPECT_EQ(saved.Count(), 171);
  EXPECT_EQ(saved.Ref(171), "Z");
}

TEST(ScheduleUpdates, TheFourFieldsAreCutToTheirWidths) {
  Session s;
  s.Run(std::string(kStart) + "UHR2<ret>ABCD<ret>" + "UHD2<ret>" + std::string(30, 'y') + "<ret>" +
        "UHB2<ret>JKL<ret>" + "UHC2<ret>1000<ret>" + std::string(kSave));
  const Saved saved(s.dir().Get("None.SHD"));
  EXPECT_EQ(saved.Count(), 2);
  EXPECT_EQ(saved.lines[42], "ABC");
  EXPECT_EQ(saved.lines[43], std::string(27, 'y'));
  EXPECT_EQ(saved.lines[44], "JK");
  EXPECT_EQ(saved.lines[45], "100");
  EXPECT_EQ(s.Line(6).substr(0, 43), "  2 ABC " + std::string(27, 'y') + " JK 100 ");
}

TEST(ScheduleUpdates, FieldPromptsStandBelowTheRowPrompt) {
  struct Case {
    const char* key;
    std::string prompt;
    int column;
  };
  const Case cases[] = {
      {"R", "Enter Ref: [   ]", 13},
      {"B", "Enter By: [  ]", 12},
      {"C", "Enter %: [   ]", 11},
      {"D", "Enter Description: [" + std::string(21, ' '), 21},
  };
  for (const Case& c : cases) {
    Session s;
    s.Run(std::string(kStart) + "UH" + c.key + "7<ret>");
    EXPECT_EQ(MenuLine(s, 21), "Change data...") << c.key;
    EXPECT_EQ(MenuLine(s, 22), "Enter Row no: [7  ]") << c.key;
    // The whole screen line is compared, since the description prompt ends in blanks here that a
    // trimmed menu line would lose.
    EXPECT_EQ(s.Line(23).substr(0, c.prompt.size()), c.prompt) << c.key;
    EXPECT_EQ(s.CursorColumn(), c.column) << c.key;
    EXPECT_EQ(s.CursorRow(), 23) << c.key;
    // The date is set as soon as the row number is accepted, before the field itself is entered.
    // The description is still empty, so the title begins with its four blanks.
    EXPECT_EQ(TitleLine(s), "    Updated... 22/12/2026") << c.key;
  }
  Session s;
  s.Run(std::string(kStart) + "UHD7<ret>");
  // The description field is 27 wide, but after its 20-character opening only 21 columns are left
  // on row 23. The other 6 blanks and the bracket wrap to row 24.
  EXPECT_EQ(MenuLine(s, 24), "      ]");
}

// The field prompts run in the row prompt's window, screen rows 22 to 25: an
// entry that fills rows 23 to 25 and goes one past scrolls that window, and the
// row prompt goes off the top of it. The heading on row 21 stays.
TEST(ScheduleUpdates, ALongFieldEntryScrollsRows22To25) {
  struct Case {
    const char* key;
    std::string opening;
    std::size_t width;
    std::string stored;  // the field on the page after the entry
  };
  const Case cases[] = {
      {"R", "Enter Ref: [", 3, "xxx"},
      {"D", "Enter Description: [", 27, std::string(27, 'x')},
      {"B", "Enter By: [", 2, "xx"},
      {"C", "Enter %: [", 3, "xxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Rows 23 to 25 from the cursor on, then one more.
    const std::size_t typed = 3 * 41 - c.opening.size() + 1;
    Session s;
    // For the description the opening is 20 characters, so 21 + 41 + 41 = 103 characters fill rows
    // 23 to 25 and the 104th scrolls the window.
    s.Run(std::string(kStart) + "UH" + c.key + "2<ret>" + std::string(typed, 'x'));
    EXPECT_EQ(MenuLine(s, 21), "Change data...");
    // The field prompt has moved up from row 23 to row 22 and the row prompt that stood there is
    // gone.
    EXPECT_EQ(MenuLine(s, 22), c.opening + std::string(41 - c.opening.size(), 'x'));
    EXPECT_EQ(MenuLine(s, 23), std::string(41, 'x'));
    EXPECT_EQ(MenuLine(s, 24), std::string(41, 'x'));
    EXPECT_EQ(MenuLine(s, 25), "x");
    EXPECT_EQ(s.CursorRow(), 25);
    EXPECT_EQ(s.CursorColumn(), 2);
    // The key panel beside the window does not move.
    EXPECT_EQ(s.Line(21).substr(43, 4), "KEY:");
    // The second run goes on in the same session, with the entry still open, and only ends it. All
    // characters typed before belong to the one entry.
    s.Run("<ret>");
    EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
    const std::string page_row = s.Line(6);
    // Table row 2 is on screen row 6. Scrolling does not change what is stored: the long entry is
    // cut to the width of its field like any other.
    EXPECT_NE(page_row.find(c.stored), std::string::npos) << page_row;
  }
}

TEST(ScheduleUpdates, InsertRowMovesRowsWithTheirCells) {
  std::vector<SRow> rows = NumberedRows(3);
  // One-character cells of the half that is not shown: padded only when they move.
  rows[0].cells[30] = "P";
  rows[2].cells[30] = "Q";
  Session s;
  s.dir().Put("INS.SHD", FileBytes("INS", rows));
  // The insert at row 2 moves rows 2 and 3 to 3 and 4 and leaves a placeholder row in the gap; row
  // 1 stays where it is.
  s.Run(std::string(kStart) + Load("INS") + "UOIR2<ret>" + std::string(kSave));
  const Saved saved(s.dir().Get("INS.SHD"));
  EXPECT_EQ(saved.Count(), 4);
  EXPECT_EQ(saved.Ref(1), "1");
  EXPECT_EQ(saved.Ref(2), ".");
  EXPECT_EQ(saved.Ref(3), "2");
  EXPECT_EQ(saved.Ref(4), "3");
  EXPECT_EQ(saved.Field(4, 1), "Activity 3");
  // The first and the last cell of the new row are both checked, so cells left behind by the old
  // row 2 would show.
  EXPECT_EQ(saved.Cell(2, 1), ". ");
  EXPECT_EQ(saved.Cell(2, 36), ". ");
  EXPECT_EQ(saved.Cell(3, 1), "a2");
  EXPECT_EQ(saved.Cell(4, 1), "a3");
  EXPECT_EQ(saved.Cell(4, 31), "Q ");
  EXPECT_EQ(saved.Cell(1, 31), "P");
  // The last column has moved along with its row, so the move covers all 36 cells and not only the
  // half on screen.
  EXPECT_EQ(saved.Cell(4, 36), "z3");
}

TEST(ScheduleUpdates, InsertRowBeyondTheTableAddsOneMore) {
  Session s;
  s.dir().Put("INS.SHD", FileBytes("INS", NumberedRows(5)));
  s.Run(std::string(kStart) + Load("INS") + "UOIR8<ret>" + std::string(kSave));
  const Saved saved(s.dir().Get("INS.SHD"));
  // The prompt first raises the count from 5 to 8, and the insert then adds one: 9. Rows 6 to 9
  // are all placeholders.
  EXPECT_EQ(saved.Count(), 9);
  EXPECT_EQ(saved.Ref(5), "5");
  EXPECT_EQ(saved.Ref(8), ".");
}

TEST(ScheduleUpdates, DeleteRowMovesTheRowsAboveDown) {
  {
    Session s;
    s.dir().Put("DEL.SHD", FileBytes("DEL", NumberedRows(3)));
    // Deleting row 1 of 3 leaves two rows. The B)y whom prompt for row 4 then raises the count to
    // 4, so the save also writes slot 3, where the old last row stood.
    s.Run(std::string(kStart) + Load("DEL") + "UODR1<ret>" + "UHB4<ret>x<ret>" + std::string(kSave));
    const Saved saved(s.dir().Get("DEL.SHD"));
    // Row 4 was raised back into the table by the last prompt, to show what it holds.
    EXPECT_EQ(saved.Count(), 4);
    EXPECT_EQ(saved.Ref(1), "2");
    EXPECT_EQ(saved.Ref(2), "3");
    EXPECT_EQ(saved.Cell(2, 1), "a3");
    // The vacated slot must be a placeholder and not a second copy of the old row 3.
    EXPECT_EQ(saved.Ref(3), ".");
    EXPECT_EQ(saved.Cell(3, 1), ". ");
  }
  {
    Session s;
    s.dir().Put("DEL.SHD", FileBytes("DEL", NumberedRows(5)));
    s.Run(std::string(kStart) + Load("DEL") + "UODR10<ret>" + std::string(kSave));
    // Row 10 raises the count from 5 to 10 before the delete takes one away, which leaves 9.
    EXPECT_EQ(Saved(s.dir().Get("DEL.SHD")).Count(), 9);
  }
  {
    Session s;
    s.Run(std::string(kStart) + "UODR1<ret>" + std::string(kSave));
    const Saved saved(s.dir().Get("None.SHD"));
    // A new table has one row, and deleting it is allowed. The file then has a count of 0 and no
    // row block, just the 18 other lines.
    EXPECT_EQ(saved.Count(), 0);
    EXPECT_EQ(saved.lines.size(), 18u);
  }
}

TEST(ScheduleUpdates, InsertIntoAFullTableIsRefused) {
  // RowCount already 171, or raised to 171 by the prompt: no row moves, none is lost.
  struct Case {
    int count;
    const char* row;
  };
  // The first two tables are full from the start, with the insert in the middle and at the end. In
  // the other two the prompt itself fills the table by raising the count to 171, so the insert has
  // no room left either.
  for (const Case& c : {Case{171, "5"}, Case{171, "171"}, Case{170, "171"}, Case{100, "171"}}) {
    const std::vector<SRow> rows = NumberedRows(c.count);
    Session s;
    s.dir().Put("FULL.SHD", FileBytes("FULL", rows));
    s.Run(std::string(kStart) + Load("FULL") + "UOIR" + c.row + "<ret>" + std::string(kSave));
    const Saved saved(s.dir().Get("FULL.SHD"));
    ASSERT_EQ(saved.Count(), 171) << c.count << " " << c.row;
    // Only the rows that were loaded are compared; with 100 of them, rows 101 to 171 are
    // placeholders that the raised count brought in. The reference and the last cell together show
    // that no row has moved or lost its end.
    for (int r = 1; r <= c.count; ++r) ASSERT_EQ(saved.Ref(r), std::to_string(r)) << c.count << " " << c.row;
    for (int r = 1; r <= c.count; ++r) ASSERT_EQ(saved.Cell(r, 36), "z" + std::to_string(r % 10));
  }
  // With one slot left the insert still works and keeps every row.
  Session s;
  s.dir().Put("FULL.SHD", FileBytes("FULL", NumberedRows(170)));
  s.Run(std::string(kStart) + Load("FULL") + "UOIR5<ret>" + std::string(kSave));
  const Saved saved(s.dir().Get("FULL.SHD"));
  EXPECT_EQ(saved.Count(), 171);
  EXPECT_EQ(saved.Ref(4), "4");
  EXPECT_EQ(saved.Ref(5), ".");
  EXPECT_EQ(saved.Ref(6), "5");
  // The old last row now has the last slot, so the insert used the one that was free and pushed
  // nothing out.
  EXPECT_EQ(saved.Ref(171), "170");
}

TEST(ScheduleUpdates, DeletingFromAFullTableLeavesAPlaceholderRow171) {
  // A row in the middle, after which others move down, and the last row, after which none do. Slot
  // 171 has to be cleared in both cases.
  for (const char* row : {"5", "171"}) {
    Session s;
    s.dir().Put("FULL.SHD", FileBytes("FULL", NumberedRows(171)));
    // The delete leaves 170 rows; the prompt at row 171 brings the vacated slot
    // back into the table so that the save shows what it holds.
    s.Run(std::string(kStart) + Load("FULL") + "UODR" + row + "<ret>" + "UHB171<ret>" + "<ret>" + std::string(kSave));
    const Saved saved(s.dir().Get("FULL.SHD"));
    ASSERT_EQ(saved.Count(), 171) << row;
    // After deleting row 5 the old row 171 stands at 170. After deleting row 171 nothing has
    // moved, and row 170 still carries its own number.
    EXPECT_EQ(saved.Ref(170), std::string(row) == "5" ? "171" : "170") << row;
    EXPECT_EQ(saved.lines[2 + 40 * 170], ".") << row;
    EXPECT_EQ(saved.lines[3 + 40 * 170], ".") << row;
    EXPECT_EQ(saved.lines[4 + 40 * 170], "") << row;  // the By just entered empty
    EXPECT_EQ(saved.lines[5 + 40 * 170], ".") << row;
    for (int c = 1; c <= 36; ++c) EXPECT_EQ(saved.Cell(171, c), ". ") << row << " " << c;
  }
}

TEST(ScheduleUpdates, CopyFromFiveToNineRaisesTheCount) {
  Session s;
  s.dir().Put("CPY.SHD", FileBytes("CPY", NumberedRows(6)));
  // The first number is the row copied from, the second the row copied to. Row 9 is beyond the six
  // rows of the table, so it raises the count to 9.
  s.Run(std::string(kStart) + Load("CPY") + "UOC5<ret>9<ret>" + std::string(kSave));
  const Saved saved(s.dir().Get("CPY.SHD"));
  EXPECT_EQ(saved.Count(), 9);
  for (int line = 0; line < 40; ++line)
    EXPECT_EQ(saved.lines[static_cast<std::size_t>(2 + 40 * 8 + line)],
              saved.lines[static_cast<std::size_t>(2 + 40 * 4 + line)])
        << line;
  EXPECT_EQ(saved.Ref(9), "5");
  EXPECT_EQ(saved.Cell(9, 1), "a5");
  // Row 7 was brought in by the raised count alone and must be a placeholder, while row 6 keeps
  // what it had.
  EXPECT_EQ(saved.Ref(7), ".");
  EXPECT_EQ(saved.Ref(6), "6");
  // The second prompt is asked under the same heading.
  Session second;
  second.Run(std::string(kStart) + "UOC5<ret>");
  EXPECT_EQ(MenuLine(second, 21), "Copy From/To...");
  EXPECT_EQ(MenuLine(second, 22), "Enter Row no: [   ]");
}

// ---------------------------------------------------------------- grid cells

TEST(ScheduleUpdates, ColumnPromptTakesLettersAndDigits) {
  struct Case {
    const char* entry;
    int column;  // 0: refused
  };
  // Letters in either case are columns 1 to 26, and digits go on from there: 0 is 27 and 9 is 36.
  // The field holds one character, so ab counts as a. An accented letter is one character too, but
  // no column.
  const Case cases[] = {{"a", 1},  {"A", 1}, {"z", 26}, {"Z", 26}, {"0", 27},      {"9", 36},
                        {"ab", 1}, {"?", 0}, {"", 0},   {"-", 0},  {"\xc3\xa9", 0}};
  for (const Case& c : cases) {
    if (c.column == 0) {
      Session asked;
      asked.Run(std::string(kStart) + "US2<ret>" + c.entry + "<ret>");
      EXPECT_EQ(MenuLine(asked, 21), "Change data...") << c.entry;
      EXPECT_EQ(MenuLine(asked, 22), "Enter Column: [ ]") << c.entry;
      EXPECT_EQ(asked.CursorColumn(), 16);
      EXPECT_EQ(asked.CursorRow(), 22);
    }
    // A refused entry is asked again: the next one, b, is column 2.
    const int column = c.column ? c.column : 2;
    Session s;
    // The second column entry is added only after a refused one. Otherwise b<ret> would be taken
    // as the code instead of QQ.
    s.Run(std::string(kStart) + "US2<ret>" + c.entry + "<ret>" + (c.column ? "" : "b<ret>") + "QQ<ret>" +
          std::string(kSave));
    const Saved saved(s.dir().Get("None.SHD"));
    ASSERT_EQ(saved.Count(), 2) << c.entry;
    // Looking at every column shows that the code went into exactly one cell of the row.
    for (int col = 1; col <= 36; ++col) {
      const std::string cell = saved.Cell(2, col);
      if (col == column) {
        EXPECT_EQ(cell, "QQ") << c.entry;
      } else {
        EXPECT_EQ(cell, ". ") << c.entry << " " << col;
      }
    }
  }
}

TEST(ScheduleUpdates, EnterCodeScreenAndAShownCode) {
  Session s;
  s.Run(std::string(kStart) + "US2<ret>0<ret>");
  EXPECT_EQ(MenuLine(s, 21), "Change data...");
  EXPECT_EQ(MenuLine(s, 22), "Enter Column: [0]");
  // The column prompt has taken the place of the row prompt on row 22, so the chosen row is
  // repeated here above the code.
  EXPECT_EQ(MenuLine(s, 23), "Row no: 2");
  EXPECT_EQ(MenuLine(s, 24), "Enter Code: [  ]");
  EXPECT_EQ(s.CursorColumn(), 14);
  EXPECT_EQ(s.CursorRow(), 24);
  // XY at row 2, column 0 is column 27: seen on the right half.
  Session code;
  code.Run(std::string(kStart) + "US2<ret>0<ret>XYZ<ret>" + "DR");
  // Column 27 is the ninth of the right half: 8 cells or 16 characters come before it, 9 cells or
  // 18 characters after it. The code was cut from XYZ to its two characters.
  EXPECT_EQ(GridRow(code, 6), kDotCells.substr(0, 16) + "XY" + kDotCells.substr(0, 18));
  // The heading letter stands above the first character of its cell: 43 + 16 = 59.
  EXPECT_EQ(code.Line(3).substr(59, 1), "0");
}

TEST(ScheduleUpdates, InsertAndDeleteColumnsMoveEveryUsedRow) {
  std::vector<SRow> rows = NumberedRows(2);
  for (SRow& row : rows) {
    // The marks set by NumberedRows are cleared first, so that both rows hold the same cells and
    // can share one expected list.
    row.cells = std::vector<std::string>(36, ". ");
    row.cells[0] = "11";
    row.cells[1] = "22";
    row.cells[2] = "33";
    row.cells[3] = "44";
    row.cells[4] = "55";
    row.cells[34] = "88";  // column 8 (35)
    row.cells[35] = "99";  // column 9 (36)
  }
  rows[1].cells[29] = "7";  // column 3 (30), not shown: padded only when it moves
  // This row exists only in the larger table. Its marks would turn up in row 3 if loading the
  // smaller table left old rows behind.
  SRow above;
  above.ref = "X";
  above.cells[0] = "xx";
  above.cells[35] = "yy";
  const std::string three = FileBytes("COL", {rows[0], rows[1], above});
  const std::string two = FileBytes("COL", rows);
  auto run = [&](const std::string& updates) {
    Session s;
    s.dir().Put("TRI.SHD", three);
    s.dir().Put("COL.SHD", two);
    // The two-row table loaded over the three-row one leaves no row 3, only
    // its placeholder, which the columns leave alone; the last prompt brings
    // it into the table for the save.
    s.Run(std::string(kStart) + Load("TRI") + Load("COL") + updates + "UHB3<ret>b<ret>" + std::string(kSave));
    return Saved(s.dir().Get("COL.SHD"));
  };
  auto cells = [](const Saved& saved, int r, std::initializer_list<int> columns) {
    std::vector<std::string> out;
    for (int c : columns) out.push_back(saved.Cell(r, c));
    return out;
  };
  using V = std::vector<std::string>;
  struct Case {
    const char* updates;
    // The lists show columns 3 and later moving and what falls off at the end. An insert pushes
    // out the 99 of column 36, and the delete after it brings back a placeholder there, not the
    // 99.
    V row1;  // columns 1 to 6, 34, 35, 36
    // The 7 in column 30 stays one character while nothing moves it. An insert at C puts it in
    // column 31 as "7 ", and after the delete it is back in column 30 but keeps its blank.
    V row2_30_31;
  };
  const Case cases[] = {
      {"UOICC<ret>", {"11", "22", ". ", "33", "44", "55", ". ", ". ", "88"}, {". ", "7 "}},
      {"UOICC<ret>UODCc<ret>", {"11", "22", "33", "44", "55", ". ", ". ", "88", ". "}, {"7 ", ". "}},
      {"UOIC9<ret>", {"11", "22", "33", "44", "55", ". ", ". ", "88", ". "}, {"7", ". "}},
      {"UODC9<ret>", {"11", "22", "33", "44", "55", ". ", ". ", "88", ". "}, {"7", ". "}},
      {"UODCA<ret>", {"22", "33", "44", "55", ". ", ". ", "88", "99", ". "}, {". ", ". "}},
  };
  for (const Case& c : cases) {
    const Saved saved = run(c.updates);
    ASSERT_EQ(saved.Count(), 3) << c.updates;
    // Both used rows must change in the same way, whichever of them was on screen or handled
    // first.
    for (int r : {1, 2}) EXPECT_EQ(cells(saved, r, {1, 2, 3, 4, 5, 6, 34, 35, 36}), c.row1) << c.updates << " " << r;
    EXPECT_EQ(cells(saved, 2, {30, 31}), c.row2_30_31) << c.updates;
    // Column A, column B and column 9 of row 3 are still placeholders: neither the old marks nor
    // the shifted columns have reached it.
    EXPECT_EQ(cells(saved, 3, {1, 2, 36}), (V{". ", ". ", ". "})) << c.updates;
  }
}

TEST(ScheduleUpdates, ColumnPromptHeadingsAndTheUnsavedMark) {
  struct Case {
    const char* menu;
    const char* heading;
  };
  for (const Case& c : {Case{"UOIC", "Insert data..."}, Case{"UODC", "Delete data..."}}) {
    Session s;
    // The question mark is refused, so the column prompt is still open under the heading of its
    // own command.
    s.Run(std::string(kStart) + c.menu + "?<ret>");
    EXPECT_EQ(MenuLine(s, 21), c.heading);
    EXPECT_EQ(MenuLine(s, 22), "Enter Column: [ ]");
    EXPECT_EQ(TitleLine(s), "SCHEDULE");  // stamped, shown once a column is taken
  }
  Session s;
  s.Run(std::string(kStart) + "UOICb<ret>");
  EXPECT_EQ(TitleLine(s), "    Updated... 22/12/2026");
}

TEST(ScheduleUpdates, NameChangeAsksInTheMenuArea) {
  Session s;
  s.Run(std::string(kStart) + "UON");
  EXPECT_EQ(MenuLine(s, 21), "Change data");
  EXPECT_EQ(MenuLine(s, 22), "Enter File ref: [    ]");
  Session named;
  // The reference is asked first, then the description.
  named.Run(std::string(kStart) + "UONAB<ret>Big job<ret>" + std::string(kSave));
  EXPECT_EQ(named.Line(1).substr(59, 20), "      FILE REF:   AB");
  // The reference is held right-aligned in four characters, "  AB", and is shown and saved that
  // way, but the file name is made without the leading blanks.
  const Saved saved(named.dir().Get("AB.SHD"));
  EXPECT_EQ(saved.lines[0], "  AB");
  EXPECT_EQ(saved.lines[42], "Big job");
}

// ---------------------------------------------------------------- printing

std::string PrintedRow(int r, const SRow& row, int first, int last) {
  // The text must not be longer than the width: the difference is unsigned, and a negative one
  // would ask for a huge string. The widths are in bytes, which suits the plain ASCII rows used
  // here.
  auto pad = [](const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); };
  std::string line = Right(std::to_string(r), 3) + " " + pad(row.ref, 3) + " " + pad(row.activity, 27) + " " +
                     pad(row.by, 2) + " " + pad(row.pct, 3) + " ";
  // Columns count from 1 and both ends are included: 1 to 18 is the left half, 19 to 36 the right,
  // and 1 to 36 the full print-out.
  for (int c = first; c <= last; ++c) line += pad(row.cells[static_cast<std::size_t>(c - 1)], 2);
  return line;
}

std::string PrintHead() {
  // The reference is right-aligned in four characters, hence the extra blanks before P1. The
  // printed headings end after the percentage, with no column letters over the grid.
  return "SCHEDULE\r\n\r\nFILE REF:   P1    Plan    Updated... 5/3/1989\r\n\r\n\r\n"
         "    Ref Programme description       By %   \r\n\r\n";
}

std::string PrintKey() {
  const std::vector<std::string> keys = TwelveKeys();
  std::string out = "\r\n\r\nKEY:\r\n";
  // The printed panel has the same order as on screen, texts 1, 5 and 9 in its first row. The
  // texts are 11 wide already, so one blank separates them, and the blanks after the last one are
  // printed too.
  for (std::size_t i = 0; i < 4; ++i) out += keys[i] + " " + keys[i + 4] + " " + keys[i + 8] + "\r\n";
  return out;
}

TEST(SchedulePrint, ThisAfterRightPrintsColumnsSToNine) {
  std::vector<SRow> rows = NumberedRows(2);
  // A one-character cell and an empty one, both on the half being printed, must come out two
  // characters wide or the columns after them would be out of line.
  rows[1].cells[20] = "U";
  rows[1].cells[19] = "";
  Session s;
  s.dir().Put("P1.SHD", FileBytes("P1", rows));
  s.Run(std::string(kStart) + Load("P1") + "DR" + "PT" + std::string(kSave));
  const std::string expected = PrintHead() + PrintedRow(1, rows[0], 19, 36) + "\r\n" + PrintedRow(2, rows[1], 19, 36) +
                               "\r\n" + ClosedByFormFeed(PrintKey());
  EXPECT_EQ(s.printer().Printed(), expected);
  // 43 characters of fields and 36 of grid make 79, the same width as on screen.
  EXPECT_EQ(PrintedRow(1, rows[0], 19, 36).size(), 79u);
  // Printed cells are held padded afterwards.
  const Saved saved(s.dir().Get("P1.SHD"));
  EXPECT_EQ(saved.Cell(2, 20), "  ");
  EXPECT_EQ(saved.Cell(2, 21), "U ");
  EXPECT_EQ(MenuLine(s, 21), "MAIN MENU");
}

TEST(SchedulePrint, ThisOnTheLeftHalf) {
  std::vector<SRow> rows = NumberedRows(1);
  Session s;
  s.dir().Put("P1.SHD", FileBytes("P1", rows));
  // Going right and then left again shows that the print-out follows the half last chosen.
  s.Run(std::string(kStart) + Load("P1") + "DRDL" + "PT");
  EXPECT_EQ(s.printer().Printed(), PrintHead() + PrintedRow(1, rows[0], 1, 18) + "\r\n" + ClosedByFormFeed(PrintKey()));
}

TEST(SchedulePrint, FullPrintsAllColumnsInCondensedPrint) {
  std::vector<SRow> rows = NumberedRows(3);
  rows[2].cells[26] = "0";  // column 0, not shown: padded by the printing
  Session s;
  s.dir().Put("P1.SHD", FileBytes("P1", rows));
  s.Run(std::string(kStart) + Load("P1") + "PF" + std::string(kSave));
  EXPECT_EQ(Saved(s.dir().Get("P1.SHD")).Cell(3, 27), "0 ");
  std::string body;
  for (int r = 1; r <= 3; ++r) {
    const std::string line = PrintedRow(r, rows[static_cast<std::size_t>(r - 1)], 1, 36);
    // The 43 characters of the fields and 36 cells of two characters: 43 + 72 = 115.
    EXPECT_EQ(line.size(), 115u);
    body += line + "\r\n";
  }
  // The \x0f that turns condensed print on comes first and the \x12 that turns it off comes before
  // the closing form feed, so the setting does not carry over to the next print-out.
  EXPECT_EQ(s.printer().Printed(), "\x0f\r\n" + PrintHead() + body + PrintKey() + "\x12\r\f");
  ASSERT_EQ(s.printer().jobs().size(), 1u);
}

TEST(SchedulePrint, AFullTableIsOneRunWithoutPageBreaks) {
  Session s;
  s.dir().Put("BIG.SHD", FileBytes("BIG", NumberedRows(171)));
  s.Run(std::string(kStart) + Load("BIG") + "PT");
  const std::string printed = s.printer().Printed();
  // The first form feed is also the last character, so none comes between the rows.
  EXPECT_EQ(printed.find('\f'), printed.size() - 1);
  // The search starts at 1 to pass over the title at the very beginning; a repeated heading
  // further down would be found.
  EXPECT_EQ(printed.find("SCHEDULE", 1), std::string::npos);
  EXPECT_NE(printed.find("\r\n171 171 "), std::string::npos);
}

// ---------------------------------------------------------------- menus

TEST(ScheduleMenus, MenusShowTheirLines) {
  struct Case {
    const char* keys;
    std::vector<std::string> lines;
    int cursor_column;
  };
  const Case cases[] = {
      {"D", {"DISPLAY MENU", "L)eft     R)ight", "U)p       G)rid", "D)own     M)enu"}, 14},
      {"U", {"UPDATE MENU", "H)eadings     M)enu", "S)chedule", "O)ther"}, 13},
      {"UH", {"UPDATE MENU", "R)eference       C)omplete %", "D)escription     M)enu", "B)y whom"}, 13},
      {"UO", {"UPDATE MENU", "I)nsert     N)ame", "D)elete     K)ey", "C)opy       M)enu"}, 13},
      {"UOI", {"UPDATE MENU", "C)olumn", "R)ow", "M)enu"}, 13},
      {"UOD", {"UPDATE MENU", "C)olumn", "R)ow", "M)enu"}, 13},
      {"F", {"FILE MENU", "L)oad      R)estore", "S)ave      M)enu", "C)lear"}, 11},
  };
  for (const Case& c : cases) {
    Session s;
    s.Run(std::string(kStart) + c.keys);
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(MenuLine(s, 21 + static_cast<int>(i)).substr(0, 41), c.lines[i]) << c.keys;
    // The cursor waits one blank after the menu's title: DISPLAY MENU has 12 characters, so it
    // stands on column 14.
    EXPECT_EQ(s.CursorColumn(), c.cursor_column) << c.keys;
    EXPECT_EQ(s.CursorRow(), 21) << c.keys;
  }
}

}  // namespace
}  // namespace korveda::testing
