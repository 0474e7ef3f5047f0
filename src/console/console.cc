/*
 * Draws text into a window of an in-memory screen and reads keys and lines from a key source. The
 * cursor is kept relative to the window, and SyncCursor turns it into a screen position. Text
 * passes through Put and Advance, which wrap, scroll or cut at the right edge; WriteText stores
 * runs of plain characters directly. Both ways of reading use NextKey, whose paste state outlives
 * a call, so a paste dropped in one read stays dropped in the next.
 */
#include "console/console.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"

namespace korveda {

namespace {

void PutAscii(Cell* cells, const char* text, std::size_t n, bool bright) {
  for (std::size_t i = 0; i < n; ++i) cells[i] = Cell{CellText::Ascii(text[i]), bright};
}

}  // namespace

void Console::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows) return;
  if (left > right || top > bottom) return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  column_ = 1;
  row_ = 1;
  cut_ = at_edge_ = false;
  SyncCursor();
}

void Console::ClearWindow() {
  // A row of blanks, copied to each row of the window.
  static const std::array<Cell, kScreenColumns> kBlanks{};
  static const std::array<Cell, kScreenColumns> kBrightBlanks = [] {
    std::array<Cell, kScreenColumns> row{};
    for (Cell& cell : row) cell.bright = true;
    return row;
  }();
  const std::array<Cell, kScreenColumns>& blanks = bright_ ? kBrightBlanks : kBlanks;
  const auto width = static_cast<std::size_t>(right_ - left_ + 1);
  for (int r = top_; r <= bottom_; ++r) std::copy_n(blanks.begin(), width, screen_.WriteRow(r) + left_ - 1);
  column_ = 1;
  row_ = 1;
  SyncCursor();
}

void Console::ClearToLineEnd() {
  Cell* row = screen_.WriteRow(top_ + row_ - 1);
  // Screen column c is index c - 1: with left_ 10 and column_ 3 the fill starts at index 11. row +
  // right_ is one past the window's last cell.
  std::fill(row + left_ + column_ - 2, row + right_, Cell{CellText{}, bright_});
}

void Console::MoveCursor(int column, int row) {
  if (column < 1 || row < 1 || column > WindowWidth() || row > WindowHeight()) return;
  column_ = column;
  row_ = row;
  cut_ = at_edge_ = false;
  SyncCursor();
}

void Console::WriteText(std::string_view text, int width) {
  if (width > 0) {
    // Counted in characters, not bytes: "42" in width 5 gets 3 blanks first.
    const int length = static_cast<int>(utf8::CharCount(text));
    for (int i = length; i < width; ++i) Put(CellText{});
  }
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      // Plain characters that end before the window's right edge go in at once.
      std::size_t run = 0;
      if (!at_edge_) {
        // The last column is left to Put, because a character there must wrap, scroll or cut. In
        // an 80-column window with the cursor at 78, a run takes at most 2 characters.
        const std::size_t limit = std::min(static_cast<std::size_t>(WindowWidth() - column_), text.size() - pos);
        run = utf8::AsciiPrefix(text.data() + pos, limit);
      }
      if (run > 0) {
        Cell* cells = screen_.WriteRow(top_ + row_ - 1) + (left_ + column_ - 2);
        PutAscii(cells, text.data() + pos, run, bright_);
        column_ += static_cast<int>(run);
        SyncCursor();
        pos += run;
        continue;
      }
      Put(CellText::Ascii(text[pos]));
      ++pos;
      continue;
    }
    const std::size_t len = utf8::CharLength(text, pos);
    Put(CellText(text.substr(pos, len)));
    pos += len;
  }
}

void Console::WriteNumber(long number, int width) { WriteText(std::to_string(number), width); }

void Console::WriteLine() { NewLine(); }

void Console::WriteLine(std::string_view text) {
  WriteText(text);
  NewLine();
}

void Console::Put(CellText one_char) {
  if (at_edge_) return;
  screen_.At(left_ + column_ - 1, top_ + row_ - 1) = Cell{one_char, bright_};
  Advance();
}

// The cursor moves on as soon as a character lands in the last column, as on
// the text consoles this program was made for: a full bottom line scrolls.
void Console::Advance() {
  if (column_ < WindowWidth()) {
    ++column_;
    SyncCursor();
  } else if (cut_) {
    // The cursor stays on the last column, and Put ignores further characters until NewLine,
    // SetWindow or MoveCursor resets the flag.
    at_edge_ = true;
  } else {
    NewLine();
  }
}

void Console::NewLine() {
  cut_ = at_edge_ = false;
  column_ = 1;
  if (row_ < WindowHeight()) {
    ++row_;
  } else {
    ScrollUp();
  }
  SyncCursor();
}

void Console::ScrollUp() {
  // Rows are copied from the top down, so each is read before it is overwritten. A one-row window
  // is only blanked.
  for (int r = top_; r < bottom_; ++r)
    for (int c = left_; c <= right_; ++c) screen_.At(c, r) = screen_.At(c, r + 1);
  for (int c = left_; c <= right_; ++c) screen_.At(c, bottom_) = Cell{CellText{}, bright_};
}

void Console::SyncCursor() {
  screen_.cursor_column = left_ + column_ - 1;
  screen_.cursor_row = top_ + row_ - 1;
}

// The next key that is not a paste marker, nor unknown, nor in the dropped rest of a paste.
Key Console::NextKey() {
  for (;;) {
    Key key = keys_.WaitKey(screen_);
    if (key.kind == KeyKind::PasteStart) {
      in_paste_ = true;
    } else if (key.kind == KeyKind::PasteEnd) {
      in_paste_ = false;
      dropping_paste_ = false;
    } else if (!dropping_paste_ && key.kind != KeyKind::Unknown) {
      // A sequence that names no key answers no question and leaves no page.
      return key;
    }
  }
}

Key Console::ReadKeyStroke() {
  if (before_key_wait_) before_key_wait_();
  Key key = NextKey();
  // A key read inside a paste is discarded with the rest of it. The loop repeats because the next
  // key may belong to another paste.
  while (in_paste_) {
    dropping_paste_ = true;
    key = NextKey();
  }
  return key;
}

void Console::StepBack() {
  // Undoes the wrap of Advance: column 1 steps to the last column of the row above. At (1, 1) the
  // cursor stays.
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = WindowWidth();
  }
  SyncCursor();
}

std::string Console::ReadEntry(std::size_t n) {
  if (before_key_wait_) before_key_wait_();
  std::string line;
  std::size_t count = 0;
  for (;;) {
    const Key key = NextKey();
    switch (key.kind) {
      case KeyKind::Enter:
        // The paste's end marker has not come yet, so NextKey must skip what follows, even in a
        // later read.
        if (in_paste_) dropping_paste_ = true;
        NewLine();
        return utf8::Take(line, n);
      case KeyKind::Backspace:
      case KeyKind::Escape: {
        const bool all = key.kind == KeyKind::Escape;
        // count covers this entry alone, so a prompt before it is not erased. Escape runs until
        // count is 0, Backspace stops after one.
        while (count > 0) {
          utf8::DropLast(line);
          --count;
          StepBack();
          // Written directly, since Put would move the cursor forward again.
          screen_.At(left_ + column_ - 1, top_ + row_ - 1) = Cell{CellText{}, bright_};
          if (!all) break;
        }
        break;
      }
      case KeyKind::Char:
        if (key.IsPrintable() && count < kEntryLimit) {
          line += key.text;
          ++count;
          Put(CellText(key.text));
        }
        break;
      case KeyKind::Function:
      case KeyKind::PasteStart:
      case KeyKind::PasteEnd:
      case KeyKind::Unknown:
        break;
    }
  }
}

}  // namespace korveda
