// The writer of one update: the changed cells of each row, with the cursor's
// place and the brightness on kept track of. Its rows are written in
// screen_writer.cc, the cursor brought to a cell in cursor_moves.cc.
#pragma once

#include <cstddef>
#include <string>

#include "terminal/screen_writer.h"

namespace korveda {

inline constexpr int kLastColumn = kScreenColumns - 1;

inline bool IsBlank(Glyph cell) { return cell == Glyph::Blank(); }

inline void AppendGlyph(std::string& out, Glyph cell, const TerminalStrings& strings) {
  if (cell.IsPlainAscii()) {
    out += cell.First();
  } else {
    out += strings.Shown(cell.Text());
  }
}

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

class Writer {
 public:
  Writer(const TerminalStrings& strings, std::string& out, int row, int column, int lines = kScreenRows)
      : s_(strings), caps_(strings.caps()), out_(out), row_(row), column_(column), last_row_(lines - 1) {}

  void Rows(const PackedScreen& shown, const PackedScreen& next, std::uint32_t rows = kEveryRow);
  void Finish(const PackedScreen& next);

 private:
  void Row(const PackedScreen& shown, const PackedScreen& next, int row);

  // Compares erasing `blanks` cells at `c` in place with writing them: the
  // cursor then stays at `c`, and the next change on the row is further off.
  bool EraseIsCheaper(int c, int blanks, const bool* changed) const;

  // Compares erasing from `c` to the line's end with writing the rest of the line's changes.
  bool EraseToEndIsCheaper(const PackedScreen& next, int row, int c, const bool* changed) const;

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
  void Put(const PackedScreen& next, int row, int column);

  // The bottom-right cell of a terminal that would scroll after it: with the
  // margins off for it, or written one cell early and pushed into place.
  void PutLastCell(const PackedScreen& next);

  // What reaching the cell's brightness costs from `bright`; a blank takes any.
  std::size_t ReachCost(bool bright, Glyph target) const {
    return IsBlank(target) ? 0 : SwitchCost(bright, target.bright());
  }

  // What writing the row's cells [from, to) again costs, starting in `bright`,
  // which is left as the last of them leaves it.
  std::size_t RewriteCost(const PackedScreen& next, int row, int from, int to, bool& bright) const;
  void Rewrite(const PackedScreen& next, int row, int from, int to);

  // Gets the cursor to (row, column): by a move, or by writing again the
  // cells before it on its row, from the cursor or from the row's start,
  // when that is shorter. Those cells must show on the terminal as in `next`.
  void MoveOrRewrite(const PackedScreen& next, int row, int column);
  void Reach(const PackedScreen& next, int row, int column);

  // The cheapest ways, vertical and horizontal, from where the cursor is.
  struct Way {
    Piece carriage_return, vertical, horizontal;
    std::size_t Cost() const { return carriage_return.Cost() + vertical.Cost() + horizontal.Cost(); }
  };

  Piece Horizontal(int from, int to) const;
  Piece Vertical(int from, int to) const;
  Way BestWay(int row, int column) const;
  void MoveTo(int row, int column);
  void Apply(const Way& way, int row, int column);

  const TerminalStrings& s_;
  const TerminalCaps& caps_;
  std::string& out_;
  int row_, column_;
  // The terminal's last line, where its bottom right cell is.
  int last_row_;
  bool column_known_ = true;
  bool bright_ = false;
};

}  // namespace korveda
