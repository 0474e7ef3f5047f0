#include "console/console.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace korveda {
namespace {

struct ConsoleFixture : ::testing::Test {
  ScriptKeys keys{std::string_view{}};
  FixedClock clock{{1989, 3, 5}};
  Console console{keys, clock};
  std::string Row(int row) const { return console.screen().Line(row); }
  std::string Span(int row, int from, int to) const {
    std::string out;
    for (int c = from; c <= to; ++c) out += console.screen().At(c, row).ch;
    return out;
  }
};

TEST_F(ConsoleFixture, InvalidWindowsAndCursorMovesAreIgnored) {
  console.SetWindow(10, 5, 20, 8);
  console.MoveCursor(3, 2);
  for (auto [l, t, r, b] : {std::array{0, 1, 10, 10}, {5, 5, 4, 6}, {1, 6, 80, 5}, {1, 1, 81, 25}, {1, 1, 80, 26}}) {
    console.SetWindow(l, t, r, b);
  }
  EXPECT_EQ(console.screen().cursor_column, 12);
  EXPECT_EQ(console.screen().cursor_row, 6);
  console.MoveCursor(12, 1);  // outside an 11-column window
  console.MoveCursor(1, 5);
  console.MoveCursor(0, 1);
  EXPECT_EQ(console.CursorColumn(), 3);
  EXPECT_EQ(console.CursorRow(), 2);
  console.WriteText("x");
  EXPECT_EQ(console.screen().At(12, 6).ch, "x");
}

TEST_F(ConsoleFixture, TextWrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  console.SetWindow(5, 2, 9, 3);  // 5 columns, 2 lines
  console.WriteText("abcdefg");
  EXPECT_EQ(Span(2, 5, 9), "abcde");
  EXPECT_EQ(Span(3, 5, 9), "fg   ");
  console.WriteText("hij");  // fills the bottom line: the window scrolls up
  EXPECT_EQ(Span(2, 5, 9), "fghij");
  EXPECT_EQ(Span(3, 5, 9), "     ");
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(console.CursorColumn(), 1);
  console.WriteText("k");
  console.WriteLine();  // a line end on the bottom line scrolls as well
  EXPECT_EQ(Span(2, 5, 9), "k    ");
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Row(4), std::string(80, ' '));
  EXPECT_EQ(Span(2, 4, 4), " ");  // nothing outside the window moves
}

// A cut line never wraps: text that reaches the right edge ends there, text
// that passes it is left out, and the next line starts where it belongs.
TEST_F(ConsoleFixture, ACutLineStopsAtTheRightEdgeAndTheNextLineIsNormalAgain) {
  struct Case {
    const char* what;
    std::vector<std::string_view> parts;  // written one after another, bright and normal in turn
    const char* first_line;
  };
  const Case cases[] = {
      {"shorter than the window", {"ab", "c"}, "abc  "},
      {"exactly the window's width", {"abc", "de"}, "abcde"},
      {"past the edge", {"ab", "cdefgh", "ij"}, "abcde"},
      {"past the edge with wide characters",
       {"\xc3\xa9\xc3\xa9\xc3\xa9", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},
       "\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x82\xac\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console.SetWindow(5, 2, 9, 5);  // 5 columns, 4 lines
    console.ClearWindow();
    console.CutAtEdge();
    bool bright = true;
    for (std::string_view part : c.parts) {
      bright ? console.BrightText() : console.NormalText();
      bright = !bright;
      console.WriteText(part);
    }
    console.NormalText();
    console.WriteLine();
    console.WriteLine("fghijkl");  // not cut: it wraps as ever
    EXPECT_EQ(Span(2, 5, 9), c.first_line);
    EXPECT_EQ(Span(3, 5, 9), "fghij");
    EXPECT_EQ(Span(4, 5, 9), "kl   ");
    EXPECT_EQ(Span(2, 4, 4) + Span(2, 10, 10), "  ");
  }
  // The brightness of each part stays where the part landed.
  EXPECT_TRUE(console.screen().At(5, 2).bright);
  EXPECT_FALSE(console.screen().At(8, 2).bright);
}

// A cut at the bottom line scrolls only at its line end, like any line.
TEST_F(ConsoleFixture, ACutBottomLineThatReachesTheEdgeScrollsOnceAtItsLineEnd) {
  console.SetWindow(5, 2, 9, 3);
  console.WriteLine("top");
  console.CutAtEdge();
  console.WriteText("bottomline");
  EXPECT_EQ(Span(2, 5, 9), "top  ");
  EXPECT_EQ(Span(3, 5, 9), "botto");
  console.WriteLine();
  EXPECT_EQ(Span(2, 5, 9), "botto");
  EXPECT_EQ(Span(3, 5, 9), "     ");
}

TEST_F(ConsoleFixture, WidthRightAlignsTextAndNumbersByCharacters) {
  console.WriteText("ab", 4);
  console.WriteNumber(7, 3);
  console.WriteNumber(-12, 0);
  console.WriteText("éü", 3);
  console.WriteText("long", 2);
  EXPECT_EQ(Row(1).substr(0, 19), "  ab  7-12 \xc3\xa9\xc3\xbclong");
}

TEST_F(ConsoleFixture, ClearingUsesTheCurrentAttribute) {
  console.WriteText("hello");
  console.SetWindow(1, 1, 80, 1);
  console.MoveCursor(3, 1);
  console.BrightText();
  console.ClearToLineEnd();
  EXPECT_EQ(Row(1).substr(0, 5), "he   ");
  EXPECT_FALSE(console.screen().At(2, 1).bright);
  EXPECT_TRUE(console.screen().At(3, 1).bright);
  EXPECT_TRUE(console.screen().At(80, 1).bright);
  EXPECT_EQ(console.CursorColumn(), 3);
  console.NormalText();
  console.ClearWindow();
  EXPECT_FALSE(console.screen().At(3, 1).bright);
}

TEST_F(ConsoleFixture, EntryEditsEchoesAndReturnsTheFirstCharacters) {
  struct Case {
    const char* keys;
    std::size_t n;
    const char* result;
    const char* echo;
  };
  const Case cases[] = {
      {"abc<ret>", 2, "ab", "abc"},           {"abc<bs>d<ret>", 5, "abd", "abd"},
      {"abc<esc>xy<ret>", 5, "xy", "xy"},     {"<ret>", 5, "", ""},
      {"<bs>a<up><f1>b<ret>", 5, "ab", "ab"}, {"é€x<bs><ret>", 9, "é€", "é€"},
      {"a<tab>b<ret>", 9, "ab", "ab"},
  };
  for (const Case& c : cases) {
    ScriptKeys script(c.keys);
    Console con(script, clock);
    con.SetWindow(1, 10, 41, 12);
    con.MoveCursor(5, 1);
    EXPECT_EQ(con.ReadEntry(c.n), c.result) << c.keys;
    std::string echo;
    for (int col = 5; col < 5 + static_cast<int>(utf8::CharCount(c.echo)); ++col) echo += con.screen().At(col, 10).ch;
    EXPECT_EQ(echo, c.echo) << c.keys;
    EXPECT_EQ(con.screen().At(5 + static_cast<int>(utf8::CharCount(c.echo)), 10).ch, " ") << c.keys;
    EXPECT_EQ(con.CursorRow(), 2) << c.keys;
    EXPECT_EQ(con.CursorColumn(), 1) << c.keys;
  }
}

TEST_F(ConsoleFixture, EntryStopsAt126CharactersAndItsEchoWraps) {
  ScriptKeys script(std::string(130, 'x') + "<ret>");
  Console con(script, clock);
  con.SetWindow(1, 21, 41, 25);
  con.MoveCursor(16, 2);
  EXPECT_EQ(con.ReadEntry(200), std::string(126, 'x'));
  // 126 characters from column 16 of line 2 take 26 + 41 + 41 + 18 cells down
  // to the bottom line; Enter there scrolls the window up one line.
  EXPECT_EQ(con.screen().Line(21).substr(15, 26), std::string(26, 'x'));
  EXPECT_EQ(con.screen().Line(24).substr(0, 19), std::string(18, 'x') + " ");
  EXPECT_EQ(con.screen().Line(25), std::string(80, ' '));
}

TEST_F(ConsoleFixture, BackspaceWalksBackAcrossAWrappedLine) {
  ScriptKeys script("abcdef<bs><bs><bs>Z<ret>");
  Console con(script, clock);
  con.SetWindow(1, 1, 4, 3);
  EXPECT_EQ(con.ReadEntry(10), "abcZ");
  EXPECT_EQ(con.screen().Line(1).substr(0, 4), "abcZ");
  EXPECT_EQ(con.screen().Line(2).substr(0, 4), "    ");
}

// A paste fills an entry up to its first line end and never reaches a menu:
// 'e' reads an entry, 'k' a key stroke, each giving the next result.
TEST_F(ConsoleFixture, PastedTextEndsAtItsFirstLineEndAndNeverReachesAMenu) {
  struct Case {
    const char* what;
    const char* keys;
    const char* reads;
    std::vector<std::string> results;
  };
  const Case cases[] = {
      {"the rest of a paste after its line end is dropped",
       "<paste>pasted text<ret>fcn<ret></paste>z",
       "ek",
       {"pasted text", "z"}},
      {"also when the next read is an entry", "<paste>a<ret>b<ret></paste>x<ret>", "ee", {"a", "x"}},
      {"a paste at a menu is dropped whole", "<paste>fcn<ret></paste>q", "k", {"q"}},
      {"one paste after another at a menu", "<paste>f</paste><paste>c</paste>q", "k", {"q"}},
      {"an empty paste", "<paste></paste>q", "k", {"q"}},
      {"a paste without a line end joins the typed text", "t<paste>ab</paste>c<ret>", "e", {"tabc"}},
      {"a paste that is only a line end ends the entry", "ab<paste><ret></paste>z", "ek", {"ab", "z"}},
      {"without paste markers every key counts", "a<ret>fcn", "ekkk", {"a", "f", "c", "n"}},
  };
  EXPECT_EQ(ParseKeys("<paste></paste>"), (std::vector<Key>{Key::PasteStart(), Key::PasteEnd()}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptKeys script(c.keys);
    Console con(script, clock);
    std::vector<std::string> results;
    for (const char* read = c.reads; *read; ++read)
      results.push_back(*read == 'e' ? con.ReadEntry(20) : con.ReadKeyStroke().ToScript());
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(script.Remaining(), 0u);
  }
}

// Text from outside shown on the screen: nothing in it may reach the
// terminal as a control, in either form of C1 (the UTF-8 one and a bare byte).
TEST(Utf8, BlankControlsLeavesCharactersAndBlanksEveryControl) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Müller – ok", "Müller – ok"},
      {"a\x1b]0;title\x07"
       "b",
       "a ]0;title b"},
      {"tab\there\r\n", "tab here  "},
      {"del\x7f", "del "},
      {"csi\xc2\x9b"
       "2J",
       "csi 2J"},
      {"stray\x9b\xff", "stray  "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::BlankControls(c.in), c.out) << c.in;
}

TEST(Utf8, CountsCutsAndKeepsStrayBytes) {
  EXPECT_EQ(utf8::CharCount("aé€😀"), 4u);
  EXPECT_EQ(utf8::Take("aé€😀", 2), "aé");
  EXPECT_EQ(utf8::PadTo("é", 3), "é  ");
  const std::string stray = "a\xff\xc3";  // a stray byte and a cut-off sequence
  EXPECT_EQ(utf8::CharCount(stray), 3u);
  EXPECT_EQ(utf8::Take(stray, 2), "a\xff");
  EXPECT_EQ(utf8::CharCount("\xe2\x82"), 2u);
  EXPECT_EQ(utf8::CharCount("\xed\xa0\x80"), 3u);  // a surrogate is not valid UTF-8
  EXPECT_EQ(utf8::CharCount("\xc0\xaf"), 2u);      // nor is an overlong form
}

// Plain text is taken eight bytes at a time: a character of two bytes, or a
// stray byte, at any place in a longer text still counts as one character.
TEST(Utf8, ACharacterBeyondPlainBytesCountsOnceWhereverItFalls) {
  for (const std::string other : {"\xc3\xa9", "\xff"}) {
    for (std::size_t at = 0; at < 20; ++at) {
      SCOPED_TRACE(::testing::Message() << "at " << at << (other.size() == 1 ? ", a stray byte" : ", two bytes"));
      const std::string text = std::string(at, 'a') + other + std::string(19 - at, 'b');
      EXPECT_EQ(utf8::AsciiPrefix(text.data(), text.size()), at);
      EXPECT_EQ(utf8::CharCount(text), 20u);
      EXPECT_TRUE(utf8::HasLength(text, 20));
      EXPECT_FALSE(utf8::HasLength(text, 19));
      EXPECT_FALSE(utf8::HasLength(text, 21));
      EXPECT_EQ(utf8::Take(text, at + 1), std::string(at, 'a') + other);
      EXPECT_EQ(utf8::PadTo(text, 22), text + "  ");
    }
  }
  EXPECT_TRUE(utf8::HasLength(std::string(16, 'a'), 16));
  EXPECT_FALSE(utf8::HasLength(std::string(16, 'a'), 17));
}

TEST(Keys, ScriptNotationRoundTrips) {
  const auto keys = ParseKeys("aB<ret><esc><bs><lt><up><f1>é<x");
  ASSERT_EQ(keys.size(), 11u);
  std::string back;
  for (const Key& key : keys) back += key.ToScript();
  EXPECT_EQ(back, "aB<ret><esc><bs><lt><up><f1>é<lt>x");
  EXPECT_EQ(UpperCase(keys[0]), 'A');
  EXPECT_EQ(UpperCase(keys[6]), 0);
  EXPECT_EQ(UpperCase(keys[8]), 0);
}

}  // namespace
}  // namespace korveda
