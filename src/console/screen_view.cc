// The screen on a terminal of 24 lines: the rows around the cursor.
#include "console/screen_writer.h"

namespace korveda {

int ViewTop(const PackedScreen& screen) { return screen.cursor_row == kScreenRows ? 1 : 0; }

namespace {

// What a terminal of 24 lines shows of the screen from the view's top.
PackedScreen Seen(const PackedScreen& screen, int top) { return screen.Part(1 + top, kViewLines + top, top); }

}  // namespace

std::string ViewUpdate(const PackedScreen& shown, int shown_top, const PackedScreen& next,
                       const TerminalStrings& strings) {
  const int top = ViewTop(next);
  const PackedScreen after = Seen(next, top);
  const std::uint32_t rows = (1u << kViewLines) - 1;  // rows 1-24
  std::string direct = ScreenUpdate(Seen(shown, shown_top), after, strings, rows, kViewLines);
  if (top == shown_top) return direct;
  // Scrolled by one line, most rows are in place already: a line feed on the
  // last line moves the view down the screen, a reverse one on the first up.
  const TerminalCaps& caps = strings.caps();
  const bool down = top > shown_top;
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
  return ScreenRedraw(Seen(next, ViewTop(next)), strings, kViewLines);
}

}  // namespace korveda
