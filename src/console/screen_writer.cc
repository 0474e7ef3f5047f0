#include "console/screen_writer.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <optional>

#include "console/utf8.h"

namespace korveda {

namespace {

constexpr int kLastColumn = kScreenColumns - 1;
// Longer than any move: a way the terminal does not offer.
constexpr std::size_t kNoWay = 1u << 20;
// Gaps longer than this are never cheaper to rewrite than to skip.
constexpr int kLongestRewrite = 16;

bool IsBlank(Glyph cell) { return cell == Glyph::Blank(); }

[[gnu::noinline]] void AppendOtherGlyph(std::string& out, Glyph cell, const TerminalStrings& strings) {
  out += strings.Shown(cell.Text());
}

inline void AppendGlyph(std::string& out, Glyph cell, const TerminalStrings& strings) {
  if (cell.IsPlainAscii()) {
    out += cell.First();
  } else {
    AppendOtherGlyph(out, cell, strings);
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

// The writer draws nothing shorter after a clear: every cell that is not
// blank takes at least a byte; reaching it takes nothing where the cursor is
// already there, a byte from another row, and across a gap on its row the
// fewer of the gap's blanks written again and the shortest move along a row
// (the writer goes along each row, so it crosses the gap from its left);
// bright text is switched on and off at least as often as it changes along
// the rows. The bottom-right cells are left out: they may be drawn out of
// order, or not at all.
std::size_t LeastAfterClear(const PackedScreen& next, const TerminalStrings& strings, int lines) {
  const TerminalCaps& caps = strings.caps();
  std::size_t least = caps.clear_screen.size();
  bool bright = false;
  // The cursor stands at the row's start without a move: the top left after a clear.
  bool at_start = true;
  for (int row = 1; row <= lines; ++row) {
    int last = 0;  // the last column written on the row
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Glyph cell = next.At(column, row);
      if (IsBlank(cell)) continue;
      if (row < lines || column < kLastColumn) {
        if (last == 0) {
          if (!(column == 1 && at_start)) ++least;
        } else if (column != last + 1) {
          least += std::min(static_cast<std::size_t>(column - last - 1), strings.ShortestMove());
        }
        ++least;
        if (cell.bright() != bright) {
          least += cell.bright() ? strings.bright_on().size() : strings.bright_off().size();
          bright = cell.bright();
        }
      }
      last = column;
    }
    at_start = last == kScreenColumns && caps.auto_margins && !caps.late_wrap;
  }
  if (bright) least += strings.bright_off().size();
  return least;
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

std::string CellGlyph(const std::string& ch) {
  if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) >= 32 && static_cast<unsigned char>(ch[0]) < 127) return ch;
  if (ch.empty()) return " ";
  const char32_t code = utf8::Decode(ch);
  if (code < 32 || code == 127 || code > 0x10FFFF || (code == 0xFFFD && ch != utf8::Encode(0xFFFD))) return "?";
  const auto wide = static_cast<wchar_t>(code);
  if (wcwidth(wide) != 1) return "?";
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return ch;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t length = std::wcrtomb(bytes, wide, &state);
  // In another character set a cell is one byte, and never one that a
  // terminal of 8-bit controls would act on.
  if (length != 1 || (static_cast<unsigned char>(bytes[0]) >= 0x80 && static_cast<unsigned char>(bytes[0]) < 0xA0))
    return "?";
  return std::string(bytes, length);
}

void TerminalStrings::SetCharset(const std::string& charset) {
  charset_.clear();
  to_charset_.reset();
  if (charset.empty()) return;
  const iconv_t converter = iconv_open(charset.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return;
  charset_ = charset;
  to_charset_ = std::shared_ptr<void>(converter, [](void* c) { iconv_close(static_cast<iconv_t>(c)); });
}

std::string TerminalStrings::Shown(const std::string& ch) const {
  std::string glyph = CellGlyph(ch);
  if (!to_charset_ || (glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80)) return glyph;
  const auto converter = static_cast<iconv_t>(to_charset_.get());
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char in[8];
  char out[8];
  const std::size_t length = std::min(glyph.size(), sizeof in);
  std::memcpy(in, glyph.data(), length);
  char* from = in;
  char* to = out;
  std::size_t left = length;
  std::size_t room = sizeof out;
  if (iconv(converter, &from, &left, &to, &room) == static_cast<std::size_t>(-1) || left != 0) return "?";
  const auto written = static_cast<std::size_t>(to - out);
  if (written != 1 || (static_cast<unsigned char>(out[0]) >= 0x80 && static_cast<unsigned char>(out[0]) < 0xA0))
    return "?";
  return std::string(out, 1);
}

TerminalStrings::TerminalStrings(TerminalCaps caps) : caps_(std::move(caps)) {
  if (caps_.bold == "\x1b[1m") {
    // Any terminal that takes ESC[1m for bold takes ESC[m for normal: the
    // shortest pair, and no character set chosen again with it.
    bright_on_ = "\x1b[1m";
    bright_off_ = "\x1b[m";
  } else {
    bright_on_ = caps_.bold;
    bright_off_ = caps_.attributes_off;
  }
  address_.resize(kScreenRows * kScreenColumns);
  address_done_.resize(address_.size());
  for (auto* cache : {&column_, &right_, &left_, &erase_}) cache->resize(kScreenColumns + 1);
  for (auto* done : {&column_done_, &right_done_, &left_done_, &erase_done_}) done->resize(kScreenColumns + 1);
  for (auto* cache : {&row_, &down_, &up_}) cache->resize(kScreenRows + 1);
  for (auto* done : {&row_done_, &down_done_, &up_done_}) done->resize(kScreenRows + 1);
  // Parameters take the fewest digits at their smallest: no move along a row is shorter.
  shortest_move_ = kNoWay;
  for (const std::string* move : std::initializer_list<const std::string*>{&caps_.cursor_right, &Right(1), &Column(0),
                                                                           &Address(0, 0), &caps_.cursor_home})
    if (!move->empty()) shortest_move_ = std::min(shortest_move_, move->size());
}

const std::string& TerminalStrings::Address(int row, int column) const {
  return Cached(address_, address_done_, static_cast<std::size_t>(row * kScreenColumns + column), caps_.cursor_address,
                row, column);
}
const std::string& TerminalStrings::Column(int column) const {
  return Cached(column_, column_done_, static_cast<std::size_t>(column), caps_.column_address, column);
}
const std::string& TerminalStrings::Row(int row) const {
  return Cached(row_, row_done_, static_cast<std::size_t>(row), caps_.row_address, row);
}
const std::string& TerminalStrings::Right(int count) const {
  return Cached(right_, right_done_, static_cast<std::size_t>(count), caps_.right_by, count);
}
const std::string& TerminalStrings::Left(int count) const {
  return Cached(left_, left_done_, static_cast<std::size_t>(count), caps_.left_by, count);
}
const std::string& TerminalStrings::Down(int count) const {
  return Cached(down_, down_done_, static_cast<std::size_t>(count), caps_.down_by, count);
}
const std::string& TerminalStrings::Up(int count) const {
  return Cached(up_, up_done_, static_cast<std::size_t>(count), caps_.up_by, count);
}
const std::string& TerminalStrings::Erase(int count) const {
  return Cached(erase_, erase_done_, static_cast<std::size_t>(count), caps_.erase_chars, count);
}

std::string ScreenUpdate(const PackedScreen& shown, const PackedScreen& next, const TerminalStrings& strings,
                         std::uint32_t rows, int lines) {
  std::string out;
  out.reserve(4096);
  Writer writer(strings, out, shown.cursor_row - 1, shown.cursor_column - 1, lines);
  writer.Rows(shown, next, rows & RowsOf(lines));
  writer.Finish(next);
  // Most of the screen new (a help page): clearing first may be shorter,
  // unless the cells left to write after a clear already cost as much.
  if (out.size() > 1000 && !strings.caps().clear_screen.empty() && ChangedCells(shown, next) > 800 &&
      LeastAfterClear(next, strings, lines) < out.size()) {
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

int ViewTop(const PackedScreen& screen) { return screen.cursor_row == kScreenRows ? 1 : 0; }

namespace {

// What a terminal of 24 lines shows of the screen from the view's top.
PackedScreen Seen(const PackedScreen& screen, int top) { return screen.Part(1 + top, kViewLines + top, top); }

}  // namespace

std::string ViewUpdate(const PackedScreen& shown, int shown_top, const PackedScreen& next,
                       const TerminalStrings& strings) {
  const int top = ViewTop(next);
  const PackedScreen after = Seen(next, top);
  const std::uint32_t rows = RowsOf(kViewLines);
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

Glyph Glyph::Of(const Cell& cell) {
  if (cell.ch.empty()) return Blank();
  Glyph glyph(cell.ch.Packed() | static_cast<std::uint64_t>(cell.ch.size()) << 32);
  // A blank looks the same in bright and in normal text.
  if (cell.bright && !(glyph == Blank())) glyph.bits_ |= kBright;
  return glyph;
}

std::string Glyph::Text() const {
  std::string text;
  const std::size_t length = (bits_ >> 32) & 0xFF;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>((bits_ >> (8 * i)) & 0xFF);
  return text;
}

void PackedScreen::PackRow(const Cell* cells, Glyph* glyphs) {
  if constexpr (kCellIsSixBytesInOrder) {
    // A cell's six bytes are its glyph's: the character's bytes (unused ones
    // 0), their count, the bright flag. Each is read with the two bytes after
    // it, which the mask drops; the row's last cell is read on its own.
    const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
    constexpr std::uint64_t kCell = (1ull << 48) - 1;
    constexpr std::uint64_t kBlank = (1ull << 32) | ' ';
    // Without a branch: blanks and text alternate along a row, which a
    // branch would guess wrong at every change.
    const auto pack = [](std::uint64_t bits) {
      const std::uint64_t text = bits & (Glyph::kBright - 1);
      const std::uint64_t blank = 0 - static_cast<std::uint64_t>(static_cast<unsigned>((text >> 32) == 0) |
                                                                 static_cast<unsigned>(text == kBlank));
      return (bits & ~blank) | (kBlank & blank);
    };
    for (int column = 0; column < kScreenColumns - 1; ++column) {
      std::uint64_t bits;
      std::memcpy(&bits, bytes + 6 * column, 8);
      glyphs[column] = Glyph(pack(bits & kCell));
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, bytes + 6 * (kScreenColumns - 1), 6);
    glyphs[kScreenColumns - 1] = Glyph(pack(bits));
  } else {
    for (int column = 0; column < kScreenColumns; ++column) glyphs[column] = Glyph::Of(cells[column]);
  }
}

PackedScreen::PackedScreen() { cells_.fill(Glyph::Blank()); }

PackedScreen::PackedScreen(const Screen& screen) : cursor_column(screen.cursor_column), cursor_row(screen.cursor_row) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const Cell* cells = screen.ReadRow(row);
    std::copy_n(cells, kScreenColumns, source_[static_cast<std::size_t>(row - 1)].begin());
    PackRow(cells, &cells_[Index(1, row)]);
  }
}

std::uint32_t PackedScreen::Refresh(const Screen& screen, std::array<std::uint64_t, kScreenRows>& versions) {
  std::uint32_t rows = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (versions[static_cast<std::size_t>(row - 1)] == screen.RowVersion(row)) continue;
    versions[static_cast<std::size_t>(row - 1)] = screen.RowVersion(row);
    const Cell* cells = screen.ReadRow(row);
    std::array<Cell, kScreenColumns>& source = source_[static_cast<std::size_t>(row - 1)];
    const std::uint32_t bit = 1u << (row - 1);
    // Cells are plain bytes without padding: equal bytes are equal cells.
    static_assert(sizeof(Cell) == 6);
    if ((sourced_ & bit) && std::memcmp(cells, source.data(), sizeof source) == 0) continue;
    std::copy_n(cells, kScreenColumns, source.begin());
    sourced_ |= bit;
    rows |= bit;
    PackRow(cells, &cells_[Index(1, row)]);
  }
  cursor_column = screen.cursor_column;
  cursor_row = screen.cursor_row;
  return rows;
}

void PackedScreen::CopyRows(const PackedScreen& from, std::uint32_t rows) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if ((rows & (1u << (row - 1))) == 0) continue;
    const std::size_t start = Index(1, row);
    std::copy_n(from.cells_.begin() + static_cast<std::ptrdiff_t>(start), kScreenColumns,
                cells_.begin() + static_cast<std::ptrdiff_t>(start));
  }
  // The cells the rows came from stay behind: a screen that rows are copied
  // into (what the terminal shows) is compared, not refreshed, and a refresh
  // would take these rows again.
  sourced_ &= ~rows;
  cursor_column = from.cursor_column;
  cursor_row = from.cursor_row;
}

PackedScreen PackedScreen::Unknown() {
  PackedScreen screen;
  screen.cells_.fill(Glyph::Unknown());
  screen.sourced_ = 0;
  return screen;
}

PackedScreen PackedScreen::Part(int first, int last, int up) const {
  PackedScreen part;
  part.sourced_ = 0;
  for (int row = std::max(first, 1 + up); row <= std::min(last, kScreenRows); ++row)
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(Index(1, row)), kScreenColumns,
                part.cells_.begin() + static_cast<std::ptrdiff_t>(Index(1, row - up)));
  part.cursor_column = cursor_column;
  part.cursor_row = std::max(1, cursor_row - up);
  return part;
}

bool PackedScreen::SameRow(const PackedScreen& other, int row) const {
  // A glyph is one number with no padding: equal glyphs are equal bytes.
  static_assert(sizeof(Glyph) == sizeof(std::uint64_t));
  const std::size_t start = Index(1, row);
  return std::memcmp(&cells_[start], &other.cells_[start], kScreenColumns * sizeof(Glyph)) == 0;
}

}  // namespace korveda
