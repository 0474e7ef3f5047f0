/*
 * Cuts text to one character per cell and reads rows back as strings; rows count from 1, the array
 * from 0.
 */
#include "console/screen.h"

#include <ostream>

#include "base/utf8.h"

namespace korveda {

void CellText::Assign(std::string_view text) {
  // Cleared because the defaulted == compares all four bytes, including those past size_.
  bytes_ = {0, 0, 0, 0};
  size_ = text.empty() ? 0 : static_cast<std::uint8_t>(utf8::CharLength(text, 0));
  for (std::size_t i = 0; i < size_; ++i) bytes_[i] = text[i];
}

std::ostream& operator<<(std::ostream& out, const CellText& text) { return out << text.view(); }

std::string Screen::Line(int row) const {
  std::string out;
  // Room for one byte per cell; multi-byte characters make the string grow.
  out.reserve(kScreenColumns);
  for (const Cell& cell : cells_[row - 1]) out += cell.ch.view();
  return out;
}

std::string Screen::BrightMarks(int row) const {
  std::string out;
  for (const Cell& cell : cells_[row - 1]) out += cell.bright ? '#' : '.';
  return out;
}

std::string Screen::Text() const {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) out += Line(row) + '\n';
  return out;
}

}  // namespace korveda
