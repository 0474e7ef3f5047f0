// Screens as the terminal shows them, a glyph a cell, refreshed a row at a time.
#include <algorithm>
#include <cstring>

#include "terminal/screen_writer.h"

namespace korveda {

Glyph Glyph::Of(const Cell& cell) {
  if (cell.ch.empty()) return Blank();
  std::uint64_t bits = static_cast<std::uint64_t>(cell.ch.size()) << 32;
  for (std::size_t i = 0; i < cell.ch.size(); ++i)
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(cell.ch[i])) << (8 * i);
  Glyph glyph(bits);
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
  for (int column = 0; column < kScreenColumns; ++column) glyphs[column] = Glyph::Of(cells[column]);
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
