// The bytes that bring a terminal from one screen to the next: moves costed, the shortest chosen.
#include "console/screen_writer.h"

#include <optional>

namespace korveda {

namespace {

constexpr int kLastColumn = kScreenColumns - 1;
// Gaps longer than this are never cheaper to rewrite than to skip.
constexpr int kLongestRewrite = 16;

bool IsBlank(Glyph cell) { return cell == Glyph::Blank(); }

void AppendGlyph(std::string& out, Glyph cell, const TerminalStrings& strings) {
  if (cell.IsPlainAscii()) {
    out += cell.First();
  } else {
    out += strings.Shown(cell.Text());
  }
}

std::size_t GlyphLength(Glyph cell, const TerminalStrings& strings) {
  return cell.IsPlainAscii() ? 1 : strings.Shown(cell.Text()).size();
}

// The rows of a terminal of `lines` lines, row r as bit r-1.
std::uint32_t RowsOf(int lines) { return lines >= kScreenRows ? kEveryRow : (1u << lines) - 1; }

// One piece of a move: a string sent `times` times, and what that costs.
struct Piece {
  const std::string* text = nullptr;
  int times = 0;
  std::size_t cost = 0;
  // Costed once, as moves are compared many times over.
  static Piece Of(const std::string& text, int times) {
    return {&text, times, text.empty() ? kNoWay : text.size() * static_cast<std::size_t>(times)};
  }
  std::size_t Cost() const { return cost; }
  void AppendTo(std::string& out) const {
    for (int i = 0; i < times; ++i) out += *text;
  }
};

Piece Cheaper(Piece a, Piece b) { return b.Cost() < a.Cost() ? b : a; }

// Repeating a single step is only worth costing for short distances.
constexpr int kMostRepeats = 8;

class Writer {
 public:
  Writer(const TerminalStrings& strings, std::string& out, int row, int column, int lines = kScreenRows)
      : s_(strings), caps_(strings.caps()), out_(out), row_(row), column_(column), last_row_(lines - 1) {}

  void Rows(const PackedScreen& shown, const PackedScreen& next, std::uint32_t rows = kEveryRow) {
    for (int row = 0; row < kScreenRows; ++row)
      if (rows & (1u << row)) Row(shown, next, row);
  }

  void Finish(const PackedScreen& next) {
    SetBright(false);
    MoveOrRewrite(next, next.cursor_row - 1, next.cursor_column - 1);
    SetBright(false);  // a rewritten bright cell on the way
  }

 private:
  void Row(const PackedScreen& shown, const PackedScreen& next, int row) {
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
        while (blank_end < kScreenColumns && changed[blank_end] && IsBlank(next.At(blank_end + 1, row + 1)))
          ++blank_end;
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

  // Compares erasing `blanks` cells at `c` in place with writing them: the
  // cursor then stays at `c`, and the next change on the row is further off.
  bool EraseIsCheaper(int c, int blanks, const bool* changed) const {
    const std::string& erase = s_.Erase(blanks);
    if (erase.empty() || static_cast<int>(erase.size()) >= blanks) return false;
    int next = c + blanks;
    while (next < kScreenColumns && !changed[next]) ++next;
    if (next >= kScreenColumns) return true;  // the next move leaves the row: from anywhere on it alike
    return erase.size() + Horizontal(c, next).Cost() <
           static_cast<std::size_t>(blanks) + Horizontal(c + blanks, next).Cost();
  }

  // Compares erasing from `c` to the line's end with writing the rest of the line's changes.
  bool EraseToEndIsCheaper(const PackedScreen& next, int row, int c, const bool* changed) const {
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

  void SetBright(bool on) {
    if (on == bright_) return;
    out_ += on ? s_.bright_on() : s_.bright_off();
    bright_ = on;
  }

  std::size_t SwitchCost(bool from, bool to) const {
    if (from == to) return 0;
    return to ? s_.bright_on().size() : s_.bright_off().size();
  }

  // Writes the cell at (row, column), where the cursor is.
  void Put(const PackedScreen& next, int row, int column) {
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

  // The bottom-right cell of a terminal that would scroll after it: with the
  // margins off for it, or written one cell early and pushed into place.
  void PutLastCell(const PackedScreen& next) {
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

  // What reaching the cell's brightness costs from `bright`; a blank takes any.
  std::size_t ReachCost(bool bright, Glyph target) const {
    return IsBlank(target) ? 0 : SwitchCost(bright, target.bright());
  }

  // What writing the row's cells [from, to) again costs, starting in `bright`,
  // which is left as the last of them leaves it.
  std::size_t RewriteCost(const PackedScreen& next, int row, int from, int to, bool& bright) const {
    std::size_t cost = 0;
    for (int c = from; c < to; ++c) {
      Glyph cell = next.At(c + 1, row + 1);
      if (!IsBlank(cell)) {
        cost += SwitchCost(bright, cell.bright());
        bright = cell.bright();
      }
      cost += GlyphLength(cell, s_);
    }
    return cost;
  }

  void Rewrite(const PackedScreen& next, int row, int from, int to) {
    for (int c = from; c < to; ++c) {
      Glyph cell = next.At(c + 1, row + 1);
      if (!IsBlank(cell)) SetBright(cell.bright());
      AppendGlyph(out_, cell, s_);
    }
    column_ = to;
  }

  // Gets the cursor to (row, column): by a move, or by writing again the
  // cells before it on its row, from the cursor or from the row's start,
  // when that is shorter. Those cells must show on the terminal as in `next`.
  void MoveOrRewrite(const PackedScreen& next, int row, int column) {
    if (row == row_ && column == column_ && column_known_) return;
    Reach(next, row, column);
  }

  void Reach(const PackedScreen& next, int row, int column) {
    const Glyph target = next.At(column + 1, row + 1);
    // Writing the gap from the cursor again, where it is short and on the row.
    std::optional<std::size_t> rewrite;
    if (row == row_ && column_known_ && column > column_ && column - column_ <= kLongestRewrite) {
      bool bright = bright_;
      rewrite = RewriteCost(next, row, column_, column, bright) + ReachCost(bright, target);
      // No move is shorter than the shortest there is: then the gap is
      // written without costing every move. (From the row's start it could
      // only cost more.)
      if (*rewrite <= s_.ShortestMove() + ReachCost(bright_, target)) {
        Rewrite(next, row, column_, column);
        return;
      }
    }
    const Way move = BestWay(row, column);
    std::size_t best = move.Cost() + ReachCost(bright_, target);
    enum class Choice { Move, FromCursor, FromStart } choice = Choice::Move;
    if (rewrite && *rewrite <= best) {
      best = *rewrite;
      choice = Choice::FromCursor;
    }
    Piece vertical;
    // Every cell rewritten takes a byte at least: where that alone cannot win, nothing is costed.
    if (column > 0 && column <= kLongestRewrite && !caps_.carriage_return.empty() &&
        caps_.carriage_return.size() + static_cast<std::size_t>(column) < best) {
      bool bright = bright_;
      vertical = Vertical(row_, row);
      if (caps_.carriage_return.size() + vertical.Cost() + static_cast<std::size_t>(column) < best) {
        const std::size_t cost = caps_.carriage_return.size() + vertical.Cost() +
                                 RewriteCost(next, row, 0, column, bright) + ReachCost(bright, target);
        if (cost < best) choice = Choice::FromStart;
      }
    }
    switch (choice) {
      case Choice::Move:
        Apply(move, row, column);
        break;
      case Choice::FromCursor:
        Rewrite(next, row, column_, column);
        break;
      case Choice::FromStart:
        out_ += caps_.carriage_return;
        vertical.AppendTo(out_);
        row_ = row;
        column_known_ = true;
        Rewrite(next, row, 0, column);
        break;
    }
  }

  // The cheapest ways, vertical and horizontal, from where the cursor is.
  struct Way {
    Piece carriage_return, vertical, horizontal;
    std::size_t Cost() const { return carriage_return.Cost() + vertical.Cost() + horizontal.Cost(); }
  };

  Piece Horizontal(int from, int to) const {
    if (from == to) return {};
    Piece best = Piece::Of(s_.Column(to), 1);
    if (to > from) {
      const int n = to - from;
      best = Cheaper(best, Piece::Of(s_.Right(n), 1));
      if (n <= kMostRepeats) best = Cheaper(best, Piece::Of(caps_.cursor_right, n));
    } else {
      const int n = from - to;
      best = Cheaper(best, Piece::Of(s_.Left(n), 1));
      if (n <= kMostRepeats) best = Cheaper(best, Piece::Of(caps_.cursor_left, n));
    }
    return best;
  }

  Piece Vertical(int from, int to) const {
    if (from == to) return {};
    Piece best = Piece::Of(s_.Row(to), 1);
    if (to > from) {
      const int n = to - from;
      best = Cheaper(best, Piece::Of(s_.Down(n), 1));
      if (n <= kMostRepeats) best = Cheaper(best, Piece::Of(caps_.cursor_down, n));
    } else {
      const int n = from - to;
      best = Cheaper(best, Piece::Of(s_.Up(n), 1));
      if (n <= kMostRepeats) best = Cheaper(best, Piece::Of(caps_.cursor_up, n));
    }
    return best;
  }

  Way BestWay(int row, int column) const {
    Way best;
    const std::string& address =
        row == 0 && column == 0 && !caps_.cursor_home.empty() ? caps_.cursor_home : s_.Address(row, column);
    best.horizontal = Piece::Of(address, 1);
    const Piece vertical = Vertical(row_, row);
    if (column_known_) {
      Way relative{{}, vertical, Horizontal(column_, column)};
      if (relative.Cost() < best.Cost()) best = relative;
    }
    if (column_ != 0 || !column_known_) {
      Way from_start{Piece::Of(caps_.carriage_return, 1), vertical, Horizontal(0, column)};
      if (from_start.Cost() < best.Cost()) best = from_start;
    }
    return best;
  }

  void MoveTo(int row, int column) {
    if (row == row_ && column == column_ && column_known_) return;
    Apply(BestWay(row, column), row, column);
  }

  void Apply(const Way& way, int row, int column) {
    way.carriage_return.AppendTo(out_);
    way.vertical.AppendTo(out_);
    way.horizontal.AppendTo(out_);
    row_ = row;
    column_ = column;
    column_known_ = true;
  }

  const TerminalStrings& s_;
  const TerminalCaps& caps_;
  std::string& out_;
  int row_, column_;
  // The terminal's last line, where its bottom right cell is.
  int last_row_;
  bool column_known_ = true;
  bool bright_ = false;
};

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
