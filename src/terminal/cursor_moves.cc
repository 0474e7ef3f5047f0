// Where the cursor goes next: the cheapest move the terminal offers, or the
// cells before it written again where that is shorter.
#include <optional>

#include "terminal/cell_writer.h"

namespace korveda {

namespace {

// Gaps longer than this are never cheaper to rewrite than to skip.
constexpr int kLongestRewrite = 16;

std::size_t GlyphLength(Glyph cell, const TerminalStrings& strings) {
  return cell.IsPlainAscii() ? 1 : strings.Shown(cell.Text()).size();
}

Piece Cheaper(Piece a, Piece b) { return b.Cost() < a.Cost() ? b : a; }

// Repeating a single step is only worth costing for short distances.
constexpr int kMostRepeats = 8;

}  // namespace

std::size_t Writer::RewriteCost(const PackedScreen& next, int row, int from, int to, bool& bright) const {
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

void Writer::Rewrite(const PackedScreen& next, int row, int from, int to) {
  for (int c = from; c < to; ++c) {
    Glyph cell = next.At(c + 1, row + 1);
    if (!IsBlank(cell)) SetBright(cell.bright());
    AppendGlyph(out_, cell, s_);
  }
  column_ = to;
}

void Writer::MoveOrRewrite(const PackedScreen& next, int row, int column) {
  if (row == row_ && column == column_ && column_known_) return;
  Reach(next, row, column);
}

void Writer::Reach(const PackedScreen& next, int row, int column) {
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

Piece Writer::Horizontal(int from, int to) const {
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

Piece Writer::Vertical(int from, int to) const {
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

Writer::Way Writer::BestWay(int row, int column) const {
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

void Writer::MoveTo(int row, int column) {
  if (row == row_ && column == column_ && column_known_) return;
  Apply(BestWay(row, column), row, column);
}

void Writer::Apply(const Way& way, int row, int column) {
  way.carriage_return.AppendTo(out_);
  way.vertical.AppendTo(out_);
  way.horizontal.AppendTo(out_);
  row_ = row;
  column_ = column;
  column_known_ = true;
}

}  // namespace korveda
