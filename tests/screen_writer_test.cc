// The screen writer's bytes, for the terminal types' own terminfo strings:
// exact bytes for the common updates, and a terminal model that must end up
// showing the program's screen after any sequence of updates.
#include "terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/vt_screen.h"
#include "terminal/terminal_caps.h"

namespace korveda {
namespace {

const TerminalStrings& Strings(const std::string& type) {
  static std::map<std::string, TerminalStrings> loaded;
  auto found = loaded.find(type);
  if (found == loaded.end()) found = loaded.emplace(type, TerminalStrings(LoadTerminalCaps(type.c_str(), -1))).first;
  return found->second;
}

// Text put on a screen at 1-based column and row.
void Put(Screen& screen, int column, int row, const std::string& text, bool bright = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    Cell& cell = screen.At(column + static_cast<int>(i), row);
    cell.ch = std::string(1, text[i]);
    cell.bright = bright;
  }
}

Screen At(int column, int row) {
  Screen screen;
  screen.cursor_column = column;
  screen.cursor_row = row;
  return screen;
}

std::string Visible(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\x1b') {
      out += "\\e";
    } else if (static_cast<unsigned char>(c) < 32) {
      out += "^" + std::string(1, static_cast<char>(c + 64));
    } else {
      out += c;
    }
  }
  return out;
}

struct UpdateCase {
  const char* what;
  const char* type;
  Screen shown;
  Screen next;
  std::string bytes;
};

std::vector<UpdateCase> UpdateCases() {
  std::vector<UpdateCase> cases;
  {
    // A key that changes nothing.
    Screen s = At(14, 20);
    Put(s, 5, 21, "MAIN MENU", true);
    cases.push_back({"no change", "xterm-256color", s, s, ""});
  }
  {
    // A typed character is echoed where the cursor waits.
    Screen before = At(18, 23);
    Put(before, 1, 23, "Enter Filename: [    ]");
    Screen after = before;
    Put(after, 18, 23, "a");
    after.cursor_column = 19;
    cases.push_back({"typed character", "xterm-256color", before, after, "a"});
  }
  {
    Screen before = At(10, 5);
    Screen after = before;
    Put(after, 40, 12, "x");
    cases.push_back({"one cell, cursor back", "xterm-256color", before, after, "\x1b[12;40Hx\x1b[5;10H"});
  }
  {
    Screen before = At(1, 1);
    Screen after = At(3, 1);
    Put(after, 1, 1, "AB", true);
    cases.push_back({"bright run", "xterm-256color", before, after, "\x1b[1mAB\x1b[m"});
    cases.push_back({"bright run on screen", "screen", before, after, "\x1b[1mAB\x1b[m"});
  }
  {
    // Rows below: line feeds, then the shortest step along the row.
    Screen before = At(1, 5);
    Screen after = At(4, 7);
    Put(after, 1, 5, "x");
    Put(after, 3, 7, "y");
    cases.push_back({"line feeds to a row below", "xterm-256color", before, after, "x\n\n\x1b[Cy"});
    Screen row_start = At(1, 5);
    Put(row_start, 1, 5, "Hello");
    Screen below = row_start;
    Put(below, 1, 6, "World");
    below.cursor_column = 6;
    below.cursor_row = 6;
    row_start.cursor_column = 6;
    cases.push_back({"carriage return and line feed", "xterm-256color", row_start, below, "\r\nWorld"});
  }
  {
    // A typed blank changes no cell: the cursor steps on by writing the blank again.
    Screen before = At(18, 23);
    Put(before, 1, 23, "Enter Filename: [    ]");
    Screen after = before;
    after.cursor_column = 19;
    cases.push_back({"typed blank", "xterm-256color", before, after, " "});
  }
  {
    // The next row from its start, its first unchanged cell written again.
    Screen before = At(1, 1);
    Put(before, 2, 6, "16 pump");
    Put(before, 2, 7, "17 gate");
    Screen after = before;
    Put(after, 2, 6, "31 roof");
    Put(after, 2, 7, "32 duct");
    after.cursor_column = 9;
    after.cursor_row = 7;
    cases.push_back({"next row from its start", "xterm-256color", before, after, "\x1b[6;2H31 roof\r\n 32 duct"});
  }
  {
    // Blanks between parts of a row that stay: erased in place.
    Screen before = At(1, 1);
    Put(before, 1, 22, "U)pdate");
    Put(before, 51, 22, "Total");
    Screen after = At(1, 1);
    Put(after, 51, 22, "Total");
    cases.push_back({"blanks erased in place", "xterm-256color", before, after, "\x1b[22d\x1b[7X\x1b[H"});
    cases.push_back({"blanks written where erasing is missing", "vt100", before, after, "\x1b[21B       \x1b[H"});
  }
  {
    // Along the row: a column address where there is one, a relative move where not.
    Screen before = At(10, 10);
    Screen after = before;
    Put(after, 40, 10, "z");
    after.cursor_column = 41;
    cases.push_back({"along the row", "xterm-256color", before, after, "\x1b[40Gz"});
    cases.push_back({"along the row, vt100 without hpa", "vt100", before, after, "\x1b[30Cz"});
  }
  {
    // A short unchanged gap is cheaper to write again than to skip.
    Screen before = At(1, 3);
    Put(before, 1, 3, "abcdef");
    Screen after = before;
    Put(after, 2, 3, "X");
    Put(after, 4, 3, "Y");
    after.cursor_column = 5;
    cases.push_back({"short gap rewritten", "xterm-256color", before, after, "aXcY"});
  }
  {
    // A line emptied from the cursor on.
    Screen before = At(1, 4);
    Put(before, 1, 4, "Hello world, and more");
    Screen after = At(1, 4);
    cases.push_back({"erase to the line's end", "xterm-256color", before, after, "\x1b[K"});
  }
  {
    // The last column leaves the cursor waiting at the margin: a carriage
    // return, never a relative step, goes on from there.
    Screen before = At(1, 1);
    Screen after = At(2, 4);
    Put(after, 80, 3, "e");
    Put(after, 1, 4, "n");
    cases.push_back({"after the last column", "xterm-256color", before, after, "\x1b[3;80He\r\nn"});
  }
  {
    // The bottom-right cell on a terminal that would scroll after it: written
    // one cell early and pushed into place by an insertion.
    Screen before = At(1, 1);
    Screen after = At(1, 1);
    Put(after, 79, 25, "yz");
    cases.push_back({"bottom-right on ansi", "ansi", before, after, "\x1b[25;79Hy\x1b[Dz\x1b[D\x1b[1@y\x1b[H"});
    cases.push_back({"bottom-right on xterm", "xterm-256color", before, after, "\x1b[25;79Hyz\x1b[H"});
  }
  return cases;
}

class ScreenWriter : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(ScreenWriter, SendsTheFewestBytesForEachKindOfChange) {
  for (const UpdateCase& c : UpdateCases()) {
    SCOPED_TRACE(std::string(c.what) + " on " + c.type);
    EXPECT_EQ(Visible(ScreenUpdate(c.shown, c.next, Strings(c.type))), Visible(c.bytes));
  }
}

TEST_F(ScreenWriter, AFullPageIsClearedOnceAndDrawnLineByLine) {
  Screen page = At(6, 2);
  Put(page, 1, 1, "Hello");
  Put(page, 1, 2, "World");
  Put(page, 3, 4, "MENU", true);
  page.cursor_column = 6;
  page.cursor_row = 2;
  // Normal text and the character set are set once, then the screen is cleared.
  EXPECT_EQ(Visible(ScreenRedraw(page, Strings("xterm-256color"))),
            Visible("\x1b(B\x1b[m\x1b[H\x1b[2JHello\r\nWorld\n\n\b\b\b\x1b[1mMENU\x1b[m\x1b[2d\b"));
}

TEST_F(ScreenWriter, BrightOnATerminalWithoutTheShortPairUsesItsBoldAndAttributesOff) {
  TerminalCaps caps = LoadTerminalCaps("xterm-256color", -1);
  caps.bold = "\x1b[1;2m";
  caps.attributes_off = "\x1b[0m";
  const TerminalStrings strings(caps);
  Screen before = At(1, 1);
  Screen after = At(1, 2);
  Put(after, 1, 1, "AB", true);
  Put(after, 3, 1, "cd");
  Put(after, 5, 1, "E", true);
  EXPECT_EQ(Visible(ScreenUpdate(before, after, strings)), Visible("\x1b[1;2mAB\x1b[0mcd\x1b[1;2mE\x1b[0m\r\n"));
}

TEST_F(ScreenWriter, CellsThatCannotTakeOneColumnShowAsAQuestionMark) {
  struct GlyphCase {
    std::string ch;
    std::string shown;
  };
  for (const GlyphCase& c : std::vector<GlyphCase>{{"a", "a"},
                                                   {"\xc3\xb6", "\xc3\xb6"},
                                                   {"\xe2\x82\xac", "\xe2\x82\xac"},
                                                   {"\xe6\x97\xa5", "?"},
                                                   {"\x07", "?"},
                                                   {"\x7f", "?"},
                                                   {"\xff", "?"},
                                                   {"\xef\xbf\xbd", "\xef\xbf\xbd"}}) {
    SCOPED_TRACE(Visible(c.ch));
    EXPECT_EQ(CellGlyph(c.ch), c.shown);
  }
}

TEST(ScreenCellText, ACellHoldsOneCharacterAndAStrayByteAsItIs) {
  struct TextCase {
    std::string given;
    std::string held;
  };
  for (const TextCase& c : std::vector<TextCase>{{"a", "a"},
                                                 {"\xc3\xb6", "\xc3\xb6"},
                                                 {"\xe2\x82\xac", "\xe2\x82\xac"},
                                                 {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
                                                 {"\xff", "\xff"},
                                                 {"\xc3", "\xc3"},
                                                 {"ab", "a"},
                                                 {"\xc3\xb6x", "\xc3\xb6"},
                                                 {"\xe2\x82", "\xe2"},
                                                 {"", ""}}) {
    SCOPED_TRACE(Visible(c.given));
    Cell cell;
    cell.ch = c.given;
    EXPECT_EQ(cell.ch.str(), c.held);
    EXPECT_EQ(cell.ch.size(), c.held.size());
    EXPECT_EQ(cell.ch, c.held);
    // Cells compare by their character, whatever text they were given.
    EXPECT_EQ(cell, (Cell{CellText(c.held), false}));
  }
  Screen screen;
  screen.At(1, 2).ch = "\xc3\xb6";
  screen.At(2, 2).ch = "";
  EXPECT_EQ(screen.Line(2).substr(0, 4), "\xc3\xb6  ");
  EXPECT_EQ(Glyph::Of(screen.At(2, 2)), Glyph::Blank());
  EXPECT_EQ(Glyph::Of(screen.At(1, 2)).Text(), "\xc3\xb6");
}

TEST(ScreenRowVersions, ARowWrittenToGetsANewVersionAndACopyKeepsItsRows) {
  Screen screen;
  const Screen& read = screen;
  const std::uint64_t row5 = read.RowVersion(5), row6 = read.RowVersion(6);
  EXPECT_NE(row5, row6);
  (void)read.At(1, 5);  // reading changes nothing
  EXPECT_EQ(read.RowVersion(5), row5);
  screen.At(3, 5).ch = "x";
  EXPECT_NE(read.RowVersion(5), row5);
  EXPECT_EQ(read.RowVersion(6), row6);
  Screen copy = screen;
  EXPECT_EQ(copy.RowVersion(5), read.RowVersion(5));
  copy.At(1, 5).ch = "y";
  EXPECT_NE(copy.RowVersion(5), read.RowVersion(5));
  // A screen made afresh shares no version with another.
  const Screen other;
  for (int row = 1; row <= kScreenRows; ++row) EXPECT_NE(other.RowVersion(row), read.RowVersion(row));
}

// Random screens one after the other, each update fed to a terminal model:
// it must show every screen exactly, cursor included.
TEST_F(ScreenWriter, EveryUpdateDrawsExactlyTheNextScreen) {
  const std::vector<std::string> texts = {"a", "b", "Z", " ", " ", " ", ".", "\xc3\xa9", "1"};
  for (const char* type : {"xterm-256color", "vt100", "screen", "tmux-256color", "linux"}) {
    SCOPED_TRACE(type);
    std::mt19937 random(7);
    bench::VtScreen terminal;
    Screen shown;
    terminal.Feed(ScreenRedraw(shown, Strings(type)));
    ASSERT_EQ(terminal.Compare(shown), "");
    // As the terminal layer keeps it: only rows written since are read again.
    PackedScreen kept(shown);
    PackedScreen packed;
    std::array<std::uint64_t, kScreenRows> versions{};
    packed.Refresh(shown, versions);
    for (int step = 0; step < 300; ++step) {
      Screen next = shown;
      // Some steps change a few cells, some whole rows, some most of the screen.
      const int kind = static_cast<int>(random() % 3);
      const int changes = kind == 0 ? 1 + static_cast<int>(random() % 4) : kind == 1 ? 200 : 1500;
      for (int i = 0; i < changes; ++i) {
        Cell& cell = next.At(1 + static_cast<int>(random() % 80), 1 + static_cast<int>(random() % 25));
        cell.ch = texts[random() % texts.size()];
        cell.bright = random() % 3 == 0;
      }
      if (kind == 1) {
        const int row = 1 + static_cast<int>(random() % 25);
        for (int column = 1 + static_cast<int>(random() % 80); column <= 80; ++column) next.At(column, row) = Cell{};
      }
      next.cursor_column = 1 + static_cast<int>(random() % 80);
      next.cursor_row = 1 + static_cast<int>(random() % 25);
      const std::string bytes = ScreenUpdate(shown, next, Strings(type));
      const std::uint32_t rows = packed.Refresh(next, versions);
      // Only the rows read again are compared, as the terminal layer asks.
      ASSERT_EQ(ScreenUpdate(kept, packed, Strings(type), rows), bytes) << "step " << step;
      // As the terminal keeps what it sent: only the rows read again are copied.
      kept.CopyRows(packed, rows);
      terminal.Feed(bytes);
      ASSERT_EQ(terminal.Compare(next), "") << "step " << step << ": " << Visible(bytes);
      shown = next;
    }
    EXPECT_TRUE(terminal.unknown().empty()) << terminal.unknown().front();
  }
}

// When most of the screen changes, clearing it first is weighed against
// updating it in place, and the shorter is sent: an update then never costs
// more than the clear and the drawing after it, however dense the new screen.
TEST_F(ScreenWriter, AMostlyNewScreenNeverCostsMoreThanClearingAndDrawingIt) {
  const std::vector<std::string> texts = {"a", "b", "Z", ".", "1"};
  for (const char* type : {"xterm-256color", "vt100", "screen", "linux"}) {
    SCOPED_TRACE(type);
    std::mt19937 random(11);
    int cleared_won = 0, update_won = 0;
    for (int step = 0; step < 400; ++step) {
      // The next screen from half to nearly all filled, its blanks in runs of
      // random length; the shown one the same but for from half to all of
      // its cells, so that the two ways come out close as often as not.
      Screen shown, next;
      const int filled = 50 + step % 48;
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns;) {
          const int run = 1 + static_cast<int>(random() % 6);
          const bool blank = static_cast<int>(random() % 100) >= filled;
          for (int k = 0; k < run && column <= kScreenColumns; ++k, ++column)
            if (!blank) next.At(column, row) = Cell{texts[random() % texts.size()], random() % 4 == 0};
        }
      }
      const int altered = 45 + (step * 7) % 56;
      for (int row = 1; row <= kScreenRows; ++row)
        for (int column = 1; column <= kScreenColumns; ++column)
          shown.At(column, row) = static_cast<int>(random() % 100) < altered
                                      ? Cell{texts[random() % texts.size()], random() % 4 == 0}
                                      : next.At(column, row);
      next.cursor_column = 1 + static_cast<int>(random() % 80);
      next.cursor_row = 1 + static_cast<int>(random() % 25);
      const std::string update = ScreenUpdate(shown, next, Strings(type));
      // Clearing is weighed only for an update that is long and most of the screen.
      const PackedScreen before(shown), after(next);
      int changed = 0;
      for (int row = 1; row <= kScreenRows; ++row)
        for (int column = 1; column <= kScreenColumns; ++column)
          changed += before.At(column, row) != after.At(column, row);
      if (update.size() <= 1000 || changed <= 800) continue;
      const std::string redraw = ScreenRedraw(next, Strings(type));
      const std::size_t clear_and_draw = redraw.size() - Strings(type).caps().attributes_off.size();
      ASSERT_LE(update.size(), clear_and_draw) << "step " << step;
      (update.size() == clear_and_draw ? cleared_won : update_won)++;
    }
    EXPECT_GT(cleared_won + update_won, 200);
    // Both ways win somewhere, so both are weighed.
    EXPECT_GT(cleared_won, 0);
    EXPECT_GT(update_won, 0);
  }
}

// A terminal of 24 lines leaves out one row, a blank one where there is one,
// else row 25, or row 1 while the cursor is on row 25: every update, the
// moves of the view among them, draws exactly that, and the view moves by
// scrolling where the rows are mostly the same.
TEST_F(ScreenWriter, OnATerminalOf24LinesTheViewFollowsTheCursorToTheLastRow) {
  const std::vector<std::string> texts = {"a", "b", "Z", " ", " ", ".", "\xc3\xa9", "1"};
  // (Not ansi: the model wraps as xterm does, late, and ansi's margin does not.)
  for (const char* type : {"xterm-256color", "vt100", "vt220", "screen", "tmux-256color", "linux"}) {
    SCOPED_TRACE(type);
    const TerminalStrings& strings = Strings(type);
    std::mt19937 random(5);
    bench::VtScreen terminal(kViewLines);
    Screen shown = At(1, 25);
    Put(shown, 1, 25, "Enter Row no: [    ]");
    PackedScreen kept(shown);
    terminal.Feed(ViewRedraw(kept, strings));
    ASSERT_EQ(terminal.Compare(shown), "");
    int top = LeftOutRow(kept);
    ASSERT_EQ(top, 24);
    int moves = 0;
    for (int step = 0; step < 300; ++step) {
      Screen next = shown;
      const int changes = step % 3 == 0 ? 1 + static_cast<int>(random() % 4) : step % 3 == 1 ? 60 : 1200;
      for (int i = 0; i < changes; ++i) {
        Cell& cell = next.At(1 + static_cast<int>(random() % 80), 1 + static_cast<int>(random() % 25));
        cell.ch = texts[random() % texts.size()];
        cell.bright = random() % 3 == 0;
      }
      next.cursor_column = 1 + static_cast<int>(random() % 80);
      // The cursor goes to and from the last row often.
      next.cursor_row = random() % 2 == 0 ? 25 : 1 + static_cast<int>(random() % 25);
      const PackedScreen packed(next);
      const std::string bytes = ViewUpdate(kept, top, packed, strings);
      terminal.Feed(bytes);
      ASSERT_EQ(terminal.Compare(next), "") << "step " << step << ": " << Visible(bytes);
      moves += LeftOutRow(packed) != top;
      kept = packed;
      top = LeftOutRow(packed);
      shown = next;
    }
    EXPECT_GT(moves, 50);
    EXPECT_TRUE(terminal.unknown().empty()) << terminal.unknown().front();
  }

  // A full page whose cursor goes down to a prompt on row 25 and back: one
  // scroll each way and the rows that differ, not the page again.
  const TerminalStrings& strings = Strings("xterm-256color");
  Screen page = At(14, 20);
  for (int row = 1; row <= 25; ++row) Put(page, 1, row, "Row " + std::to_string(row) + std::string(60, '-'));
  Screen prompt = page;
  Put(prompt, 1, 25, "Enter Row no: [    ]" + std::string(60, ' '));
  prompt.cursor_column = 16;
  prompt.cursor_row = 25;
  bench::VtScreen terminal(kViewLines);
  const PackedScreen menu(page), asking(prompt);
  terminal.Feed(ViewRedraw(menu, strings));
  ASSERT_EQ(terminal.Compare(page), "");
  const std::string down = ViewUpdate(menu, kScreenRows, asking, strings);
  EXPECT_EQ(Visible(down), Visible("\x1b[24;1H\nEnter Row no: [    ]\x1b[5D"));
  terminal.Feed(down);
  ASSERT_EQ(terminal.Compare(prompt), "");
  const std::string up = ViewUpdate(asking, 1, menu, strings);
  EXPECT_EQ(Visible(up).substr(0, 16), Visible("\x1b[1;1H\x1bMRow 1-"));
  EXPECT_LT(up.size(), 100u) << Visible(up);
  terminal.Feed(up);
  ASSERT_EQ(terminal.Compare(page), "");
}

// The same screens at 25 lines and more are drawn as they always were: the
// view is not in the way of the full screen's bytes.
TEST_F(ScreenWriter, TheFullScreenIsDrawnAsOnATerminalOf25Lines) {
  Screen page = At(1, 25);
  for (int row = 1; row <= 25; ++row) Put(page, 1, row, std::string(80, 'x'));
  const PackedScreen packed(page);
  for (const char* type : {"xterm-256color", "vt100", "ansi"}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(ScreenRedraw(packed, Strings(type), kScreenRows), ScreenRedraw(page, Strings(type)));
    bench::VtScreen terminal;
    terminal.Feed(ScreenRedraw(page, Strings(type)));
    EXPECT_EQ(terminal.Compare(page), "");
  }
}

// A terminal of another character set gets each character in it, one byte a
// cell; a character it lacks, and any that would be an 8-bit control there,
// shows as '?'.
TEST_F(ScreenWriter, TextIsSentInTheTerminalsCharacterSetOneByteACell) {
  struct Case {
    const char* charset;
    std::string ch;
    std::string shown;
  };
  for (const Case& c : std::vector<Case>{{"ISO-8859-1", "a", "a"},
                                         {"ISO-8859-1", "\xc3\xb6", "\xf6"},
                                         {"ISO-8859-1", "\xc3\x85", "\xc5"},
                                         {"ISO-8859-1", "\xc2\xa0", "\xa0"},
                                         {"ISO-8859-1", "\xc5\x81", "?"},
                                         {"ISO-8859-1", "\xe2\x82\xac", "?"},
                                         {"ISO-8859-1", "\xc2\x85", "?"},
                                         {"ISO-8859-1", "\xe6\x97\xa5", "?"},
                                         {"ISO-8859-15", "\xe2\x82\xac", "\xa4"},
                                         {"CP1252", "\xe2\x82\xac", "?"},
                                         {"CP1252", "\xc3\xa9", "\xe9"},
                                         {"KOI8-R", "\xd0\x96", "\xf6"},
                                         {"EUC-JP", "\xc3\xb6", "?"},
                                         {"", "\xc3\xb6", "\xc3\xb6"}}) {
    SCOPED_TRACE(std::string(c.charset) + " " + Visible(c.ch));
    TerminalStrings strings(LoadTerminalCaps("xterm-256color", -1));
    strings.SetCharset(c.charset);
    EXPECT_EQ(strings.charset(), c.charset);
    EXPECT_EQ(Visible(strings.Shown(c.ch)), Visible(c.shown));
  }

  // A whole update through a terminal of ISO-8859-1: no byte of 0x80 to 0x9F anywhere.
  TerminalStrings latin1(LoadTerminalCaps("xterm-256color", -1));
  latin1.SetCharset("ISO-8859-1");
  Screen next = At(1, 2);
  const std::vector<std::string> text = {"\xc3\x85", "r", "\xc3\xb8", "\xc3\x9c", "\xc3\x9f", "\xc3\xa9"};
  for (std::size_t i = 0; i < text.size(); ++i) next.At(1 + static_cast<int>(i), 1).ch = text[i];
  const std::string bytes = ScreenUpdate(Screen(), next, latin1);
  EXPECT_EQ(Visible(bytes), Visible("\xc5r\xf8\xdc\xdf\xe9\r\n"));
  bench::VtScreen terminal(kScreenRows, bench::VtScreen::Charset::Latin1);
  terminal.Feed(bytes);
  EXPECT_EQ(terminal.Compare(next), "");
  EXPECT_TRUE(terminal.unknown().empty()) << terminal.unknown().front();
}

// The program's own entries for the types that stand in for one the system
// lacks hold what the system's entries say, and a type's name says which stands in.
TEST(TerminalStandIn, TheBuiltInEntriesAreTheSystemsAndTheNameChoosesOne) {
  for (const char* type : {"xterm-256color", "screen"}) {
    SCOPED_TRACE(type);
    const TerminalCaps own = BuiltInCaps(type);
    const TerminalCaps system = LoadTerminalCaps(type, -1);
    const std::vector<std::pair<std::string, std::string>> strings = {{own.clear_screen, system.clear_screen},
                                                                      {own.clear_to_line_end, system.clear_to_line_end},
                                                                      {own.carriage_return, system.carriage_return},
                                                                      {own.cursor_down, system.cursor_down},
                                                                      {own.cursor_up, system.cursor_up},
                                                                      {own.cursor_right, system.cursor_right},
                                                                      {own.cursor_left, system.cursor_left},
                                                                      {own.cursor_home, system.cursor_home},
                                                                      {own.bold, system.bold},
                                                                      {own.attributes_off, system.attributes_off},
                                                                      {own.cursor_normal, system.cursor_normal},
                                                                      {own.cursor_invisible, system.cursor_invisible},
                                                                      {own.keypad_on, system.keypad_on},
                                                                      {own.keypad_off, system.keypad_off},
                                                                      {own.margins_on, system.margins_on},
                                                                      {own.margins_off, system.margins_off},
                                                                      {own.insert_char, system.insert_char},
                                                                      {own.scroll_forward, system.scroll_forward},
                                                                      {own.scroll_reverse, system.scroll_reverse},
                                                                      {own.cursor_address, system.cursor_address},
                                                                      {own.column_address, system.column_address},
                                                                      {own.row_address, system.row_address},
                                                                      {own.right_by, system.right_by},
                                                                      {own.left_by, system.left_by},
                                                                      {own.down_by, system.down_by},
                                                                      {own.up_by, system.up_by},
                                                                      {own.erase_chars, system.erase_chars},
                                                                      {own.insert_chars, system.insert_chars},
                                                                      {own.paste_on, system.paste_on},
                                                                      {own.paste_off, system.paste_off},
                                                                      {own.paste_start, system.paste_start},
                                                                      {own.paste_end, system.paste_end}};
    for (std::size_t i = 0; i < strings.size(); ++i)
      EXPECT_EQ(Visible(strings[i].first), Visible(strings[i].second)) << "string " << i;
    // The full-screen page: the same switch, whatever else a newer entry adds.
    EXPECT_EQ(system.enter_full_screen.rfind(own.enter_full_screen, 0), 0u) << Visible(system.enter_full_screen);
    EXPECT_EQ(system.leave_full_screen.rfind(own.leave_full_screen, 0), 0u) << Visible(system.leave_full_screen);
    EXPECT_EQ(own.auto_margins, system.auto_margins);
    EXPECT_EQ(own.late_wrap, system.late_wrap);
    EXPECT_EQ(own.lines, system.lines);
    EXPECT_EQ(own.columns, system.columns);
    EXPECT_GE(own.keys.size(), 20u);
    for (const auto& [name, bytes] : own.keys) {
      const auto found = std::find_if(system.keys.begin(), system.keys.end(),
                                      [&wanted = name](const auto& key) { return key.first == wanted; });
      ASSERT_NE(found, system.keys.end()) << name;
      EXPECT_EQ(Visible(bytes), Visible(found->second)) << name;
    }
  }
  EXPECT_TRUE(BuiltInCaps("vt100").cursor_address.empty());

  struct Name {
    const char* type;
    const char* stand_in;
  };
  for (const Name& n : {Name{"xterm-ghostty", "xterm-256color"}, Name{"xterm-kitty", "xterm-256color"},
                        Name{"alacritty", "xterm-256color"}, Name{"foot-extra", "xterm-256color"},
                        Name{"st-256color", "xterm-256color"}, Name{"putty-256color", "xterm-256color"},
                        Name{"wezterm", "xterm-256color"}, Name{"tmux-direct", "screen"},
                        Name{"screen.xterm-new", "xterm-256color"}, Name{"screen.rxvt", "screen"}, Name{"vt320", ""},
                        Name{"rxvt-unicode", ""}, Name{"st", ""}, Name{"konsole-direct", ""}}) {
    SCOPED_TRACE(n.type);
    EXPECT_EQ(StandInType(n.type), n.stand_in);
  }
}

}  // namespace
}  // namespace korveda
