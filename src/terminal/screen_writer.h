// The bytes that bring a terminal from the screen it shows to the next one:
// only the cells that changed, each run reached by the cheapest move the
// terminal offers, bright text switched by the shortest pair it has. A pure
// function of the two screens and the terminal's strings, so every byte can
// be tested without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/iconv_handle.h"
#include "console/screen.h"
#include "terminal/terminal_caps.h"

namespace korveda {

/// Every row, row r as bit r-1.
inline constexpr std::uint32_t kEveryRow = (1u << kScreenRows) - 1;

/// Longer than any move: a way the terminal does not offer.
inline constexpr std::size_t kNoWay = 1u << 20;

/// The terminal's strings as the writer uses them: moves expanded once and
/// kept, so that costing a move is a look-up.
class TerminalStrings {
 public:
  explicit TerminalStrings(TerminalCaps caps);

  const TerminalCaps& caps() const { return caps_; }
  /// Bright on and off: ESC[1m and ESC[m on a terminal whose bold is ESC[1m,
  /// otherwise its bold and its sgr0.
  const std::string& bright_on() const { return bright_on_; }
  const std::string& bright_off() const { return bright_off_; }

  /// Expanded moves, 0-based; empty when the terminal has no such string.
  const std::string& Address(int row, int column) const;
  const std::string& Column(int column) const;
  const std::string& Row(int row) const;
  const std::string& Right(int count) const;
  const std::string& Left(int count) const;
  const std::string& Down(int count) const;
  const std::string& Up(int count) const;
  const std::string& Erase(int count) const;
  /// No move of the cursor along a row takes fewer bytes.
  std::size_t ShortestMove() const { return shortest_move_; }

  /// The terminal's character set when it is not UTF-8 and text must be
  /// converted to it on the way out; empty for UTF-8 as it is.
  const std::string& charset() const { return charset_; }
  void SetCharset(const std::string& charset);
  /// The bytes a cell's character is sent as: CellGlyph's, in the
  /// terminal's character set where it has one, '?' where that lacks the
  /// character or would take other than one byte, or a byte that a terminal
  /// of 8-bit controls would act on (0x80 to 0x9F).
  std::string Shown(const std::string& ch) const;

 private:
  const std::string& Cached(std::vector<std::string>& cache, std::vector<char>& done, std::size_t index,
                            const std::string& format, int first, int second = 0) const {
    if (index >= cache.size()) return none_;
    if (!done[index]) {
      cache[index] = ExpandCap(format, first, second);
      done[index] = true;
    }
    return cache[index];
  }
  static inline const std::string none_;

  TerminalCaps caps_;
  std::string charset_;
  // The conversion from UTF-8 to charset_, shared by copies.
  std::shared_ptr<const IconvHandle> to_charset_;
  std::string bright_on_, bright_off_;
  std::size_t shortest_move_ = 0;
  // Filled on first use: most of the 2,000 addresses are never needed.
  mutable std::vector<std::string> address_, column_, row_, right_, left_, down_, up_, erase_;
  mutable std::vector<char> address_done_, column_done_, row_done_, right_done_, left_done_, down_done_, up_done_,
      erase_done_;
};

/// One cell as the terminal shows it, in one number: the character's bytes
/// (at most four), their count, and brightness where it shows (not on a
/// blank). Two cells look the same exactly when their glyphs are equal.
class Glyph {
 public:
  /// A blank.
  constexpr Glyph() : bits_((1ull << 32) | ' ') {}
  static Glyph Of(const Cell& cell);
  static constexpr Glyph Blank() { return Glyph((1ull << 32) | ' '); }
  /// Equal to no cell: what a terminal of unknown content shows.
  static constexpr Glyph Unknown() { return Glyph(~0ull); }

  bool bright() const { return (bits_ & kBright) != 0; }
  bool IsPlainAscii() const {
    const std::uint64_t text = bits_ & ~kBright;
    return (text >> 32) == 1 && (text & 0xFF) >= 32 && (text & 0xFF) < 127;
  }
  char First() const { return static_cast<char>(bits_ & 0xFF); }
  /// The character's bytes.
  std::string Text() const;
  bool operator==(const Glyph&) const = default;

 private:
  friend class PackedScreen;
  static constexpr std::uint64_t kBright = 1ull << 40;
  explicit constexpr Glyph(std::uint64_t bits) : bits_(bits) {}
  std::uint64_t bits_;
};

/// A screen of glyphs: what the terminal layer keeps of the screen it sent,
/// compared with the next a row at a time.
class PackedScreen {
 public:
  /// Blank, the cursor at the top left.
  PackedScreen();
  explicit PackedScreen(const Screen& screen);
  /// Every cell unknown.
  static PackedScreen Unknown();

  /// Takes the screen's rows whose version is not the one noted in
  /// `versions` (a row at a time, as a terminal keeps it between keys), and notes theirs.
  /// Returns the rows taken, row r as bit r-1; a row written again with the
  /// cells it had is not taken.
  std::uint32_t Refresh(const Screen& screen, std::array<std::uint64_t, kScreenRows>& versions);
  /// Takes the given rows (row r as bit r-1) and the cursor from `from`; a
  /// later Refresh takes those rows again.
  void CopyRows(const PackedScreen& from, std::uint32_t rows);

  /// column 1-80, row 1-25.
  Glyph At(int column, int row) const { return cells_[Index(column, row)]; }
  /// The 80 cells of row 1-25.
  const Glyph* RowCells(int row) const { return &cells_[Index(1, row)]; }
  bool SameRow(const PackedScreen& other, int row) const;

  /// A blank screen but for rows `first` to `last` of this one, moved up by
  /// `up` rows; the cursor moves with them.
  PackedScreen Part(int first, int last, int up) const;

  int cursor_column = 1;
  int cursor_row = 1;

 private:
  // The glyphs of a row of 80 cells.
  static void PackRow(const Cell* cells, Glyph* glyphs);
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
  std::array<Glyph, kScreenRows * kScreenColumns> cells_;
  // The cells each row was taken from, where known (row r as bit r-1): most
  // redraws write a row again as it was, which one compare then finds.
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> source_{};
  std::uint32_t sourced_ = kEveryRow;
};

/// The bytes that turn `shown` (on the terminal, its cursor where shown's is,
/// normal text) into `next`, leaving the cursor at next's and normal text on.
/// Nothing when nothing visible changed and the cursor stays. Only `rows`
/// (row r as bit r-1) are compared: the others are known to be the same.
std::string ScreenUpdate(const Screen& shown, const Screen& next, const TerminalStrings& strings);
/// `lines` is the terminal's: on one of fewer than 25 lines only rows up to
/// `lines` are drawn, and its bottom right cell is the last of row `lines`.
std::string ScreenUpdate(const PackedScreen& shown, const PackedScreen& next, const TerminalStrings& strings,
                         std::uint32_t rows = kEveryRow, int lines = kScreenRows);

/// The bytes that draw `next` on a terminal whose content is not known: it is
/// cleared first. Normal text and the character set are chosen on the way.
std::string ScreenRedraw(const Screen& next, const TerminalStrings& strings);
std::string ScreenRedraw(const PackedScreen& next, const TerminalStrings& strings, int lines = kScreenRows);

/// A terminal of 24 lines shows 24 of the 25 rows: all but the lowest blank
/// row that does not hold the cursor (row 25 on most screens), so that every
/// text stays in view; a screen without such a row shows rows 1-24, or rows
/// 2-25 while the cursor is on row 25, so that a prompt there is in view.
inline constexpr int kViewLines = kScreenRows - 1;
/// The row a terminal of 24 lines leaves out of the screen.
int LeftOutRow(const PackedScreen& screen);

/// The bytes that bring a terminal of 24 lines from `shown` without row
/// `shown_left_out` to `next` without LeftOutRow(next): the terminal's
/// scrolling moves the view where that is shorter than writing the rows again.
std::string ViewUpdate(const PackedScreen& shown, int shown_left_out, const PackedScreen& next,
                       const TerminalStrings& strings);
/// The bytes that draw `next` without LeftOutRow(next) on a terminal of 24
/// lines whose content is not known.
std::string ViewRedraw(const PackedScreen& next, const TerminalStrings& strings);

/// The bytes a cell is shown by: its character when it takes exactly one
/// column in the locale, '?' otherwise (a control character, a wide
/// character, a stray byte), so that nothing after it on the line shifts.
std::string CellGlyph(const std::string& ch);

}  // namespace korveda
