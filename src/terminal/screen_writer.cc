// The bytes that bring a terminal from one screen to the next: each row's changed cells
// written or erased, the screen cleared first where that is shorter.
#include "terminal/screen_writer.h"

#include "terminal/cell_writer.h"

namespace korveda {

namespace {

// The rows of a terminal of `lines` lines, row r as bit r-1.
std::uint32_t RowsOf(int lines) { return lines >= kScreenRows ? kEveryRow : (1u << lines) - 1; }

}  // namespace

void Writer::Rows(const PackedScreen& shown, const PackedScreen& next, std::uint32_t rows) {
  for (int row = 0; row < kScreenRows; ++row)
    if (rows & (1u << row)) Row(shown, next, row);
}

void Writer::Finish(const PackedScreen& next) {
  SetBright(false);
  MoveOrRewrite(next, next.cursor_row - 1, next.cursor_column - 1);
  SetBright(false);  // a rewritten bright cell on the way
}

void Writer::Row(const PackedScreen& shown, const PackedScreen& next, int row) {
  if (shown.SameRow(next, row + 1)) return;
  bool changed[kScreenColumns];
  const Glyph* before = shown.RowCells(row + 1);
  const Glyph* after = next.RowCells(row + 1);
  for (int c = 0; c < kScreenColumns; ++c) changed[c] = before[c] != after[c];
  // The rows differ, so some cell does.
  int first = 0;
  while (!changed[first]) ++first;
  // From `tail` on, the next line is blank: erasing to its end may do.
  int tail = kScreenColumns;
  while (tail > 0 && IsBlank(next.At(tail, row + 1))) --tail;

  int c = first;
  // The end of the run of changed blanks that starts at or before c.
  int blank_end = -1;
  while (c < kScreenColumns) {
    if (!changed[c]) {
      ++c;
      continue;
    }
    if (c >= tail && !caps_.clear_to_line_end.empty() && EraseToEndIsCheaper(next, row, c, changed)) {
      MoveTo(row, c);
      SetBright(false);
      out_ += caps_.clear_to_line_end;
      return;
    }
    // A run of blanks: erased in place where that is shorter than writing them.
    if (blank_end <= c) {
      blank_end = c;
      while (blank_end < kScreenColumns && changed[blank_end] && IsBlank(next.At(blank_end + 1, row + 1))) ++blank_end;
    }
    const int blanks = blank_end - c;
    if (blanks > 1 && EraseIsCheaper(c, blanks, changed)) {
      MoveOrRewrite(next, row, c);
      SetBright(false);
      out_ += s_.Erase(blanks);
      c += blanks;
      continue;
    }
    if (row != row_ || c != column_ || !column_known_) Reach(next, row, c);
    Put(next, row, c);
    ++c;
    // The changed cells that follow, where the cursor now stands, while
    // nothing but writing them could be chosen: plain characters, and
    // single blanks before the line's last text.
    const int run_start = c;
    // Gathered first and added at once; flushed where bright text switches.
    char run[kScreenColumns];
    int length = 0;
    const Glyph* cells = next.RowCells(row + 1);
    while (c < kLastColumn && changed[c]) {
      const Glyph cell = cells[c];
      if (!cell.IsPlainAscii()) break;
      if (IsBlank(cell)) {
        if (c >= tail || (changed[c + 1] && IsBlank(cells[c + 1]))) break;
      } else if (cell.bright() != bright_) {
        out_.append(run, static_cast<std::size_t>(length));
        length = 0;
        SetBright(cell.bright());
      }
      run[length++] = cell.First();
      ++c;
    }
    out_.append(run, static_cast<std::size_t>(length));
    if (c > run_start) {
      column_ = c;
      blank_end = -1;
    }
  }
}

bool Writer::EraseIsCheaper(int c, int blanks, const bool* changed) const {
  const std::string& erase = s_.Erase(blanks);
  if (erase.empty() || static_cast<int>(erase.size()) >= blanks) return false;
  int next = c + blanks;
  while (next < kScreenColumns && !changed[next]) ++next;
  if (next >= kScreenColumns) return true;  // the next move leaves the row: from anywhere on it alike
  return erase.size() + Horizontal(c, next).Cost() <
         static_cast<std::size_t>(blanks) + Horizontal(c + blanks, next).Cost();
}

bool Writer::EraseToEndIsCheaper(const PackedScreen& next, int row, int c, const bool* changed) const {
  std::string scratch;
  Writer trial(s_, scratch, row_, column_, last_row_ + 1);
  trial.column_known_ = column_known_;
  trial.bright_ = bright_;
  for (int k = c; k < kScreenColumns; ++k) {
    if (!changed[k]) continue;
    trial.MoveOrRewrite(next, row, k);
    trial.Put(next, row, k);
  }
  std::string erase;
  Writer other(s_, erase, row_, column_, last_row_ + 1);
  other.column_known_ = column_known_;
  other.bright_ = bright_;
  other.MoveTo(row, c);
  other.SetBright(false);
  erase += caps_.clear_to_line_end;
  // Writing leaves the cursor further on, which the next move may need less of: a tie goes to writing.
  return erase.size() < scratch.size();
}

void Writer::Put(const PackedScreen& next, int row, int column) {
  Glyph cell = next.At(column + 1, row + 1);
  if (!IsBlank(cell)) SetBright(cell.bright());
  if (row == last_row_ && column == kLastColumn && caps_.auto_margins && !caps_.late_wrap) {
    PutLastCell(next);
    return;
  }
  AppendGlyph(out_, cell, s_);
  if (column < kLastColumn) {
    column_ = column + 1;
  } else if (!caps_.auto_margins) {
    column_ = kLastColumn;
  } else if (caps_.late_wrap) {
    // Waits at the margin: only a carriage return or an address is sure to go on from here.
    column_known_ = false;
  } else {
    row_ = row + 1;
    column_ = 0;
  }
}

void Writer::PutLastCell(const PackedScreen& next) {
  Glyph cell = next.At(kScreenColumns, last_row_ + 1);
  if (!caps_.margins_off.empty() && !caps_.margins_on.empty()) {
    out_ += caps_.margins_off;
    AppendGlyph(out_, cell, s_);
    out_ += caps_.margins_on;
    column_ = kLastColumn;
    return;
  }
  const std::string insert = !caps_.insert_char.empty() ? caps_.insert_char : ExpandCap(caps_.insert_chars, 1);
  Glyph before = next.At(kLastColumn, last_row_ + 1);
  if (insert.empty() || caps_.cursor_left.empty()) return;  // left as it was: nothing can draw it
  MoveTo(last_row_, kLastColumn - 1);
  AppendGlyph(out_, cell, s_);
  out_ += caps_.cursor_left;
  out_ += insert;
  if (!IsBlank(before)) SetBright(before.bright());
  AppendGlyph(out_, before, s_);
  column_ = kLastColumn;
}

namespace {

int ChangedCells(const PackedScreen& shown, const PackedScreen& next) {
  int count = 0;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (shown.At(column, row) != next.At(column, row)) ++count;
  return count;
}

// Draws on a terminal just cleared, in normal text, with the cursor at the top left.
std::string AfterClear(const PackedScreen& next, const TerminalStrings& strings, int lines) {
  static const PackedScreen blank;
  std::string out = strings.caps().clear_screen;
  Writer writer(strings, out, 0, 0, lines);
  writer.Rows(blank, next, RowsOf(lines));
  writer.Finish(next);
  return out;
}

}  // namespace

std::string ScreenUpdate(const PackedScreen& shown, const PackedScreen& next, const TerminalStrings& strings,
                         std::uint32_t rows, int lines) {
  std::string out;
  out.reserve(4096);
  Writer writer(strings, out, shown.cursor_row - 1, shown.cursor_column - 1, lines);
  writer.Rows(shown, next, rows & RowsOf(lines));
  writer.Finish(next);
  // Most of the screen new (a help page): clearing first may be shorter.
  if (out.size() > 1000 && !strings.caps().clear_screen.empty() && ChangedCells(shown, next) > 800) {
    std::string cleared = AfterClear(next, strings, lines);
    if (cleared.size() < out.size()) return cleared;
  }
  return out;
}

std::string ScreenUpdate(const Screen& shown, const Screen& next, const TerminalStrings& strings) {
  return ScreenUpdate(PackedScreen(shown), PackedScreen(next), strings);
}

std::string ScreenRedraw(const PackedScreen& next, const TerminalStrings& strings, int lines) {
  const TerminalCaps& caps = strings.caps();
  if (!caps.clear_screen.empty()) return caps.attributes_off + AfterClear(next, strings, lines);
  // No way to clear: every cell is written, from an address at the top left.
  const PackedScreen unknown = PackedScreen::Unknown();
  std::string out = caps.attributes_off + strings.Address(0, 0);
  Writer writer(strings, out, 0, 0, lines);
  writer.Rows(unknown, next, RowsOf(lines));
  writer.Finish(next);
  return out;
}

std::string ScreenRedraw(const Screen& next, const TerminalStrings& strings) {
  return ScreenRedraw(PackedScreen(next), strings);
}

}  // namespace korveda
