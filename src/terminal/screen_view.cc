// The screen on a terminal of 24 lines: all rows but one left out.
#include "terminal/screen_writer.h"

namespace korveda {

namespace {

bool BlankRow(const PackedScreen& screen, int row) {
  const Glyph* cells = screen.RowCells(row);
  for (int column = 0; column < kScreenColumns; ++column)
    if (!(cells[column] == Glyph::Blank())) return false;
  return true;
}

// What a terminal of 24 lines shows of the screen without the row left out.
PackedScreen Seen(const PackedScreen& screen, int left_out) {
  PackedScreen seen = screen.Part(1, left_out - 1, 0);
  seen.CopyRows(screen.Part(left_out + 1, kScreenRows, 1),
                ((1u << (kScreenRows - 1)) - 1) & ~((1u << (left_out - 1)) - 1));
  seen.cursor_row = screen.cursor_row > left_out ? screen.cursor_row - 1 : screen.cursor_row;
  seen.cursor_column = screen.cursor_column;
  return seen;
}

}  // namespace

int LeftOutRow(const PackedScreen& screen) {
  // A blank row costs nothing to leave out: the lowest one, so that the
  // usual screen (row 25 blank) keeps its lines where they are and a screen
  // with text on row 25 (SCHEDULE's key line) loses the same blank row on
  // every key.
  for (int row = kScreenRows; row >= 1; --row)
    if (row != screen.cursor_row && BlankRow(screen, row)) return row;
  return screen.cursor_row == kScreenRows ? 1 : kScreenRows;
}

std::string ViewUpdate(const PackedScreen& shown, int shown_left_out, const PackedScreen& next,
                       const TerminalStrings& strings) {
  const int left_out = LeftOutRow(next);
  const PackedScreen after = Seen(next, left_out);
  const std::uint32_t rows = (1u << kViewLines) - 1;  // rows 1-24
  std::string direct = ScreenUpdate(Seen(shown, shown_left_out), after, strings, rows, kViewLines);
  if (left_out == shown_left_out) return direct;
  // From the top row to the bottom one or back, most rows are in place
  // already: a line feed on the last line moves the view down the screen, a
  // reverse one on the first up.
  const bool down = left_out == 1 && shown_left_out == kScreenRows;
  const bool up = left_out == kScreenRows && shown_left_out == 1;
  if (!down && !up) return direct;
  const TerminalCaps& caps = strings.caps();
  const std::string& scroll = down ? caps.scroll_forward : caps.scroll_reverse;
  if (scroll.empty()) return direct;
  std::string scrolled = strings.Address(down ? kViewLines - 1 : 0, 0) + scroll;
  // The rows that stay in view where the scroll put them, a blank line where it came in.
  PackedScreen moved = shown.Part(2, kViewLines, down ? 1 : 0);
  moved.cursor_row = down ? kViewLines : 1;
  moved.cursor_column = 1;
  scrolled += ScreenUpdate(moved, after, strings, rows, kViewLines);
  return scrolled.size() < direct.size() ? scrolled : direct;
}

std::string ViewRedraw(const PackedScreen& next, const TerminalStrings& strings) {
  return ScreenRedraw(Seen(next, LeftOutRow(next)), strings, kViewLines);
}

}  // namespace korveda
