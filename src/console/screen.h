// The virtual 80x25 text screen that everything the program shows is drawn on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace korveda {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

/// One character's UTF-8 bytes (a stray byte kept as it is), held in the
/// cell itself: a page redraw copies 2,000 of them, none on the heap.
class CellText {
 public:
  /// A blank.
  constexpr CellText() = default;
  /// The text's first character; empty text stays empty (shown as a blank).
  CellText(std::string_view text) {
    if (text.size() == 1) {
      bytes_[0] = text[0];
    } else {
      Assign(text);
    }
  }
  CellText(const char* text) : CellText(std::string_view(text)) {}
  CellText(const std::string& text) : CellText(std::string_view(text)) {}
  /// One byte below 0x80.
  static constexpr CellText Ascii(char c) {
    CellText text;
    text.bytes_[0] = c;
    return text;
  }

  std::string_view view() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return bytes_.data(); }
  char operator[](std::size_t i) const { return bytes_[i]; }
  bool operator==(const CellText&) const = default;
  friend bool operator==(const CellText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const CellText& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const CellText& a, const std::string& b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const CellText& text);

 private:
  void Assign(std::string_view text);
  std::array<char, 4> bytes_{' ', 0, 0, 0};
  std::uint8_t size_ = 1;
};

struct Cell {
  CellText ch;
  bool bright = false;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  /// column 1-80, row 1-25. A cell reached for writing marks its row as changed.
  Cell& At(int column, int row) {
    versions_[row - 1] = ++last_version_;
    return cells_[row - 1][column - 1];
  }
  const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }
  /// The 80 cells of row 1-25, for reading.
  const Cell* ReadRow(int row) const { return cells_[row - 1].data(); }
  /// The 80 cells of row 1-25, for writing many at once; marks the row as changed.
  Cell* WriteRow(int row) {
    versions_[row - 1] = ++last_version_;
    return cells_[row - 1].data();
  }

  /// Changes whenever the row may have been written to: two screens whose row
  /// has the same version have the same row, so a terminal can skip it.
  std::uint64_t RowVersion(int row) const { return versions_[row - 1]; }

  /// Screen row 1-25 as text of 80 characters.
  std::string Line(int row) const;
  /// Screen row 1-25 as 80 marks: '#' for a bright cell, '.' for a normal one.
  std::string BrightMarks(int row) const;
  /// All 25 lines, each ended by '\n'.
  std::string Text() const;

  /// Absolute cursor position, 1-based.
  int cursor_column = 1;
  int cursor_row = 1;

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  // Versions count per thread, as no screen is shared between threads.
  static inline thread_local std::uint64_t last_version_ = 0;
  std::array<std::uint64_t, kScreenRows> versions_ = Fresh();
  // A new screen's rows differ from every row seen so far.
  static std::array<std::uint64_t, kScreenRows> Fresh() {
    std::array<std::uint64_t, kScreenRows> versions{};
    for (std::uint64_t& version : versions) version = ++last_version_;
    return versions;
  }
};

}  // namespace korveda
