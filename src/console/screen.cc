#include "console/screen.h"

namespace korveda {

std::string Screen::Line(int row) const {
  std::string out;
  for (const Cell& cell : cells_[row - 1]) out += cell.ch;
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
