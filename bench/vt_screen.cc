/*
 * Plays the part of the terminal: it reads the bytes the program sends and keeps the characters,
 * brightness and cursor they would leave on the screen. Feed runs a small state machine over the
 * bytes and hands text to Print, control bytes to Control and finished sequences to Escape or Csi,
 * which read their parameters back out of sequence_ through Param. Positions inside are counted
 * from 0, while Line and Compare speak in rows from 1. Sequences it does not know are collected
 * instead of being drawn, and Compare then checks the result against the program's own screen.
 */
#include "bench/vt_screen.h"

#include <algorithm>

#include "terminal/screen_writer.h"

namespace korveda::bench {

namespace {

constexpr int kLastColumn = kScreenColumns - 1;

// Continuation bytes and the leads 0xC0 and 0xC1, which could only begin overlong forms, count as
// length 1, so Feed prints them at once instead of waiting for more bytes.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

std::string Printable(std::string_view sequence) {
  std::string out;
  for (const char c : sequence) {
    if (c == '\x1b') {
      out += "\\e";
    } else if (static_cast<unsigned char>(c) < 32) {
      out += '^';
      // Caret notation: adding 64 turns byte 7 into G, so BEL reads "^G".
      out += static_cast<char>(c + 64);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// The line count is held within 1 and kScreenRows, then stored as the last row's index, so 24
// lines give 23. Members are initialised in the order of their declaration, so last_row_ must be
// declared before scroll_bottom_.
VtScreen::VtScreen(int lines, Charset charset)
    : last_row_(std::clamp(lines, 1, kScreenRows) - 1), scroll_bottom_(last_row_), charset_(charset) {}

// All parsing state lives in members, so a sequence or a UTF-8 character split between two calls
// is finished by the second. Output can therefore be fed in whatever pieces it was read.
void VtScreen::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Ground:
        if (!pending_utf8_.empty()) {
          if ((u & 0xC0) == 0x80) {
            pending_utf8_ += c;
            if (pending_utf8_.size() == pending_length_) {
              Print(pending_utf8_);
              pending_utf8_.clear();
            }
            // The byte belongs to the pending character; without this it would also be handled as
            // a character of its own below.
            continue;
          }
          // A broken sequence shows as what it was; the byte is read afresh.
          Print(pending_utf8_);
          pending_utf8_.clear();
        }
        if (c == '\x1b') {
          state_ = State::Escape;
          sequence_.assign(1, '\x1b');
        } else if (u < 32 || u == 127) {
          Control(c);
        } else if (u >= 0x80 && charset_ == Charset::Latin1) {
          // 0x80 to 0x9F are the 8-bit controls: text never holds them.
          if (u < 0xA0) {
            Unknown("C1 control 0x" + std::string(1, "0123456789ABCDEF"[u >> 4]) + "0123456789ABCDEF"[u & 15]);
          } else {
            // Recoded as two UTF-8 bytes, because cells are compared with the program's UTF-8
            // text. Byte 0xE9 becomes 0xC3 0xA9.
            Print({static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))});
          }
        } else if (u >= 0x80 && Utf8Length(u) > 1) {
          pending_utf8_ = std::string(1, c);
          pending_length_ = Utf8Length(u);
        } else {
          Print(std::string(1, c));
        }
        break;
      case State::Escape:
        sequence_ += c;
        if (c == '[') {
          state_ = State::Csi;
        } else if (c == ']') {
          state_ = State::Osc;
        } else if (c == '(' || c == ')' || c == '*' || c == '+' || c == '#' || c == '%') {
          // These take one more byte, which the Charset state swallows. Otherwise the B of ESC ( B
          // would be printed as text.
          state_ = State::Charset;
        } else {
          state_ = State::Ground;
          Escape(c);
        }
        break;
      case State::Charset:
        state_ = State::Ground;
        break;
      case State::Csi:
        sequence_ += c;
        // Bytes 0x40 to 0x7E end the sequence; parameters and intermediates lie below that and are
        // just collected.
        if (u >= 0x40 && u <= 0x7E) {
          state_ = State::Ground;
          Csi(c);
        } else if (u < 0x20 || sequence_.size() > 64) {
          Unknown(sequence_);
          state_ = State::Ground;
        }
        break;
      // The contents of these strings, such as window titles, are dropped. BEL ends them, and so
      // does ESC together with the byte after it.
      case State::Osc:
        if (c == '\a') {
          state_ = State::Ground;
        } else if (c == '\x1b') {
          state_ = State::OscEscape;
        }
        break;
      case State::OscEscape:
        state_ = State::Ground;
        break;
    }
  }
}

// Bright text can come from bold or from palette colours 8 to 15, and both count alike. Colour 93
// is stored as 11 and is bright, while 33 is stored as 3 and is not.
bool VtScreen::BrightNow() const { return bold_ || (foreground_ >= 8 && foreground_ <= 15); }

void VtScreen::Print(const std::string& ch) {
  // A character in the last column leaves the cursor there, and only the next one wraps. Wrapping
  // at once would scroll the screen whenever its bottom right cell was written.
  if (wrap_pending_) {
    wrap_pending_ = false;
    column_ = 0;
    LineFeed();
  }
  auto& line = cells_[static_cast<std::size_t>(row_)];
  if (insert_mode_) {
    // Runs from the right so that a cell is copied before it is overwritten; the last cell of the
    // line falls off.
    for (int c = kLastColumn; c > column_; --c)
      line[static_cast<std::size_t>(c)] = line[static_cast<std::size_t>(c - 1)];
  }
  line[static_cast<std::size_t>(column_)] = VtCell{ch, BrightNow()};
  last_printed_ = ch;
  if (column_ == kLastColumn) {
    wrap_pending_ = true;
  } else {
    ++column_;
  }
}

void VtScreen::Control(char c) {
  switch (c) {
    case '\r':
      column_ = 0;
      wrap_pending_ = false;
      break;
    case '\n':
    case '\v':
    case '\f':
      LineFeed();
      break;
    case '\b':
      wrap_pending_ = false;
      if (column_ > 0) --column_;
      break;
    case '\t':
      wrap_pending_ = false;
      // Stops lie at every eighth column, so 5 goes to 8 and 8 goes to 16. A tab near the edge
      // stops at the last column and does not wrap.
      column_ = std::min(kLastColumn, (column_ / 8 + 1) * 8);
      break;
    default:
      break;  // BEL, shifts: nothing on the screen
  }
}

void VtScreen::LineFeed() {
  wrap_pending_ = false;
  // Only the bottom of the scrolling region scrolls. Below the region the cursor moves down until
  // the last row and then stays. The column is kept, so a new line also needs a carriage return.
  if (row_ == scroll_bottom_) {
    ScrollUp(scroll_top_, scroll_bottom_, 1);
  } else if (row_ < last_row_) {
    ++row_;
  }
}

void VtScreen::ScrollUp(int top, int bottom, int lines) {
  // Limited to the height of the region, so a large count just blanks it. Rows are then copied
  // from the top down, each read before it is overwritten: scrolling rows 2 to 5 by one puts 3 in
  // 2, 4 in 3 and 5 in 4, and blanks 5.
  lines = std::min(lines, bottom - top + 1);
  for (int r = top; r <= bottom; ++r) {
    auto& line = cells_[static_cast<std::size_t>(r)];
    if (r + lines <= bottom) {
      line = cells_[static_cast<std::size_t>(r + lines)];
    } else {
      line.fill(VtCell{});
    }
  }
}

void VtScreen::ScrollDown(int top, int bottom, int lines) {
  lines = std::min(lines, bottom - top + 1);
  // From the bottom up, the mirror of ScrollUp; the other order would copy the top row over all
  // the rest.
  for (int r = bottom; r >= top; --r) {
    auto& line = cells_[static_cast<std::size_t>(r)];
    if (r - lines >= top) {
      line = cells_[static_cast<std::size_t>(r - lines)];
    } else {
      line.fill(VtCell{});
    }
  }
}

void VtScreen::EraseCells(int row, int from, int to) {
  auto& line = cells_[static_cast<std::size_t>(row)];
  // Both ends are included and cut to the line, so callers may pass a range that runs past the
  // edge.
  for (int c = std::max(0, from); c <= std::min(kLastColumn, to); ++c) line[static_cast<std::size_t>(c)] = VtCell{};
}

void VtScreen::Escape(char final) {
  switch (final) {
    case '7':
      saved_row_ = row_;
      saved_column_ = column_;
      break;
    case '8':
      row_ = saved_row_;
      column_ = saved_column_;
      wrap_pending_ = false;
      break;
    case 'D':
      LineFeed();
      break;
    case 'E':
      column_ = 0;
      LineFeed();
      break;
    case 'M':
      wrap_pending_ = false;
      // The reverse of LineFeed: at the top of the region the contents move down instead of the
      // cursor moving up.
      if (row_ == scroll_top_) {
        ScrollDown(scroll_top_, scroll_bottom_, 1);
      } else if (row_ > 0) {
        --row_;
      }
      break;
    case 'c':
      *this = VtScreen();
      break;
    case '=':
    case '>':
    case '\\':
      break;
    default:
      Unknown(sequence_);
  }
}

// Returns the parameter at the index, counted from 0, or the fallback when it is absent or empty.
// For ESC [ ; 10 H, index 0 gives the fallback and index 1 gives 10. An explicit 0 is returned as
// 0.
int VtScreen::Param(std::size_t index, int fallback) const {
  // sequence_ is ESC [ [private] params [intermediates] final.
  std::size_t pos = 2;
  while (pos < sequence_.size() &&
         (sequence_[pos] == '?' || sequence_[pos] == '>' || sequence_[pos] == '<' || sequence_[pos] == '=')) {
    ++pos;
  }
  std::size_t current = 0;
  // -1 means that no digit has been seen yet, which tells an empty parameter from a zero.
  int value = -1;
  for (; pos + 1 < sequence_.size(); ++pos) {
    const char c = sequence_[pos];
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // The cap keeps a long run of digits from overflowing the int.
      if (value > 100000) value = 100000;
    } else if (c == ';' || c == ':') {
      if (current == index) return value < 0 ? fallback : value;
      ++current;
      value = -1;
    } else {
      break;
    }
  }
  // The last parameter has no separator behind it, so it is settled here, after the loop.
  if (current == index) return value < 0 ? fallback : value;
  return fallback;
}

void VtScreen::Csi(char final) {
  const bool is_private = sequence_.size() > 2 && (sequence_[2] == '?' || sequence_[2] == '>');
  // The size test matters for short sequences: in ESC [ H the byte before the final one is the
  // bracket, not an intermediate.
  const char intermediate = sequence_.size() > 3 ? sequence_[sequence_.size() - 2] : '\0';
  // With an intermediate the final byte means something else: the cursor style ESC [ 2 SP q, for
  // one. Returning here keeps such sequences away from the switch below.
  if (intermediate == '!' || intermediate == '$' || intermediate == ' ' || intermediate == '"' ||
      intermediate == '\'') {
    if (intermediate == '!' && final == 'p') {  // soft reset
      insert_mode_ = false;
      bold_ = false;
      foreground_ = -1;
      scroll_top_ = 0;
      scroll_bottom_ = last_row_;
      saved_row_ = saved_column_ = 0;
    }
    return;
  }
  // An absent count and a 0 both mean 1, so ESC [ 0 A still moves up one row.
  const int n = std::max(1, Param(0, 1));
  auto clamp_cursor = [this] {
    row_ = std::clamp(row_, 0, last_row_);
    column_ = std::clamp(column_, 0, kLastColumn);
    // Moving the cursor cancels a pending wrap, so the next character lands where the cursor was
    // put.
    wrap_pending_ = false;
  };
  if (is_private) {
    if ((final == 'h' || final == 'l') && Param(0, 0) == 1049) {
      // The alternate screen starts blank; leaving it shows a screen this model never saw.
      for (auto& line : cells_) line.fill(VtCell{});
      if (final == 'h') {
        saved_row_ = row_;
        saved_column_ = column_;
      }
    }
    return;  // other private modes (cursor, keypad, mouse) change nothing we check
  }
  switch (final) {
    case 'H':
    case 'f':
      // Parameters count from 1 and cells from 0. ESC [ H goes to the top left, and an explicit 0
      // gives -1, which the clamp brings back to 0.
      row_ = Param(0, 1) - 1;
      column_ = Param(1, 1) - 1;
      clamp_cursor();
      break;
    case 'A':
      row_ -= n;
      clamp_cursor();
      break;
    case 'B':
    case 'e':
      row_ += n;
      clamp_cursor();
      break;
    case 'C':
    case 'a':
      column_ += n;
      clamp_cursor();
      break;
    case 'D':
      column_ -= n;
      clamp_cursor();
      break;
    case 'E':
      row_ += n;
      column_ = 0;
      clamp_cursor();
      break;
    case 'F':
      row_ -= n;
      column_ = 0;
      clamp_cursor();
      break;
    case 'G':
    case '`':
      column_ = n - 1;
      clamp_cursor();
      break;
    case 'd':
      row_ = n - 1;
      clamp_cursor();
      break;
    // The erasures below leave the cursor where it is, and the cell under it is erased in modes 0
    // and 1 alike.
    case 'K': {
      const int mode = Param(0, 0);
      if (mode == 0) EraseCells(row_, column_, kLastColumn);
      if (mode == 1) EraseCells(row_, 0, column_);
      if (mode == 2) EraseCells(row_, 0, kLastColumn);
      break;
    }
    case 'J': {
      const int mode = Param(0, 0);
      if (mode == 0) {
        EraseCells(row_, column_, kLastColumn);
        for (int r = row_ + 1; r <= last_row_; ++r) EraseCells(r, 0, kLastColumn);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r) EraseCells(r, 0, kLastColumn);
        EraseCells(row_, 0, column_);
      } else if (mode == 2) {
        for (int r = 0; r <= last_row_; ++r) EraseCells(r, 0, kLastColumn);
      }
      break;
    }
    case 'X':
      EraseCells(row_, column_, column_ + n - 1);
      break;
    case '@': {
      auto& line = cells_[static_cast<std::size_t>(row_)];
      // From right to left, so each source is read before it is overwritten. With the cursor at 10
      // and n = 2, cell 12 takes the content of 10, and 10 and 11 become blank.
      for (int c = kLastColumn; c >= column_; --c)
        line[static_cast<std::size_t>(c)] = c - n >= column_ ? line[static_cast<std::size_t>(c - n)] : VtCell{};
      break;
    }
    case 'P': {
      auto& line = cells_[static_cast<std::size_t>(row_)];
      // From left to right for the same reason: with the cursor at 10 and n = 2, cell 10 takes the
      // content of 12, and the last two cells become blank.
      for (int c = column_; c <= kLastColumn; ++c)
        line[static_cast<std::size_t>(c)] = c + n <= kLastColumn ? line[static_cast<std::size_t>(c + n)] : VtCell{};
      break;
    }
    case 'L':
      // The cursor's row serves as the top of the region, so rows above it stay. Outside the
      // region no row moves, but the cursor still goes to the first column.
      if (row_ >= scroll_top_ && row_ <= scroll_bottom_) ScrollDown(row_, scroll_bottom_, n);
      column_ = 0;
      wrap_pending_ = false;
      break;
    case 'M':
      if (row_ >= scroll_top_ && row_ <= scroll_bottom_) ScrollUp(row_, scroll_bottom_, n);
      column_ = 0;
      wrap_pending_ = false;
      break;
    case 'S':
      ScrollUp(scroll_top_, scroll_bottom_, n);
      break;
    case 'T':
      ScrollDown(scroll_top_, scroll_bottom_, n);
      break;
    case 'b':
      // Repeats at most one screenful. Print gets last_printed_ by reference and assigns it to
      // itself, which std::string allows.
      for (int i = 0; i < n && i < kScreenColumns * kScreenRows; ++i) Print(last_printed_);
      break;
    case 'r': {
      const int top = Param(0, 1) - 1;
      const int bottom = Param(1, last_row_ + 1) - 1;
      // A region needs at least two rows and must end on the screen. One that fails this leaves
      // the old region in force, though the cursor goes home either way. On 24 lines ESC [ 2 ; 24
      // r gives rows 1 to 23.
      if (top < bottom && bottom <= last_row_) {
        scroll_top_ = top;
        scroll_bottom_ = bottom;
      }
      row_ = 0;
      column_ = 0;
      wrap_pending_ = false;
      break;
    }
    case 's':
      saved_row_ = row_;
      saved_column_ = column_;
      break;
    case 'u':
      row_ = saved_row_;
      column_ = saved_column_;
      wrap_pending_ = false;
      break;
    case 'm':
      Sgr();
      break;
    case 'h':
    case 'l':
      if (Param(0, 0) == 4) insert_mode_ = final == 'h';
      break;
    case 't':
    case 'n':
    case 'c':
    case 'q':
    case 'g':
      break;  // window reports, status reports, tab stops: nothing on the screen
    default:
      Unknown(sequence_);
  }
}

void VtScreen::Sgr() {
  std::vector<int> params;
  for (std::size_t i = 0;; ++i) {
    // -2 cannot be a parsed value, so it marks the end of the list.
    const int p = Param(i, -2);
    if (p == -2) break;
    params.push_back(p < 0 ? 0 : p);
    if (i > 32) break;
  }
  // ESC [ m without parameters is a full reset, the same as 0.
  if (params.empty()) params.push_back(0);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      bold_ = false;
      foreground_ = -1;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 22 || p == 2) {
      bold_ = false;
    } else if (p >= 30 && p <= 37) {
      foreground_ = p - 30;
    } else if (p == 39) {
      foreground_ = -1;
    } else if (p >= 90 && p <= 97) {
      foreground_ = p - 90 + 8;
    } else if (p == 38 || p == 48) {
      // The colour's own numbers must be stepped over, for backgrounds too, or the 1 in 38;5;1
      // would be taken for bold.
      const int kind = i + 1 < params.size() ? params[i + 1] : 0;
      if (kind == 5 && i + 2 < params.size()) {
        if (p == 38) foreground_ = params[i + 2];
        i += 2;
      } else if (kind == 2) {
        if (p == 38) foreground_ = 256;  // a direct colour: not one of the bright ones
        i += 4;
      }
    }
  }
}

void VtScreen::Unknown(std::string_view sequence) {
  // Only the first eight are kept, so a long run of bad output cannot fill the memory.
  if (unknown_.size() < 8) unknown_.push_back(Printable(sequence));
}

// The row counts from 1 and is not checked, so it must be between 1 and kScreenRows.
std::string VtScreen::Line(int row) const {
  std::string out;
  for (const VtCell& cell : cells_[static_cast<std::size_t>(row - 1)]) out += cell.ch;
  return out;
}

int VtScreen::Differences(const VtScreen& other) const {
  int count = 0;
  for (std::size_t r = 0; r < cells_.size(); ++r) {
    for (std::size_t c = 0; c < cells_[r].size(); ++c) {
      const VtCell& a = cells_[r][c];
      const VtCell& b = other.cells_[r][c];
      // The brightness of a blank cannot be seen, so it does not count as a difference. The cursor
      // is not compared here.
      if (a.ch != b.ch || (a.ch != " " && a.bright != b.bright)) ++count;
    }
  }
  return count;
}

// Returns an empty string when both agree, otherwise a description of the first difference,
// reading row by row.
std::string VtScreen::Compare(const Screen& screen) const {
  // A terminal of 24 lines shows all rows but the one the view leaves out;
  // of fewer lines, the top ones.
  const int left_out = last_row_ == kScreenRows - 2 ? LeftOutRow(PackedScreen(screen)) : kScreenRows + 1;
  const auto row_of = [left_out](int line) { return line < left_out ? line : line + 1; };
  for (int r = 0; r <= last_row_; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const VtCell& have = cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      const Cell& want = screen.At(c + 1, row_of(r + 1));
      // A blank looks the same in bright and in normal text.
      const bool same = have.ch == want.ch && (want.ch == " " || have.bright == want.bright);
      if (!same) {
        return "row " + std::to_string(row_of(r + 1)) + " column " + std::to_string(c + 1) + ": terminal '" + have.ch +
               (have.bright ? "' bright" : "' normal") + ", program '" + want.ch.str() +
               (want.bright ? "' bright" : "' normal");
      }
    }
  }
  // Reached only when every visible cell agrees, so a cursor message means that the text itself is
  // right.
  const int column = wrap_pending_ ? kLastColumn : column_;
  if (row_of(row_ + 1) != screen.cursor_row || column + 1 != screen.cursor_column) {
    return "cursor: terminal " + std::to_string(column + 1) + "," + std::to_string(row_of(row_ + 1)) + ", program " +
           std::to_string(screen.cursor_column) + "," + std::to_string(screen.cursor_row);
  }
  return {};
}

}  // namespace korveda::bench
