// The bar-chart page, the KEY panel and the display menu.
#include "apps/schedule/schedule.h"

namespace korveda::schedule {

// Builds the lines of the chart page as plain strings and draws the key panel. The view picks the
// first of kHalfColumns grid columns, and GridLetters and RowText both start from it, so letters
// and cells show the same half. Columns are numbered from 1 and indexed from 0, without a range
// check.
char ColumnLabel(int column) { return kColumnLabels[static_cast<std::size_t>(column - 1)]; }

int FirstShownColumn(CellView view) { return view.first_cell; }

std::string FieldsText(const Row& row) {
  std::string text;
  text.reserve(kScreenColumns);
  for (const std::string& field : row.text) {
    text += field;
    text += ' ';
  }
  return text;
}

// Both ends are included; a first beyond last gives an empty text.
std::string CellsText(const Row& row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += row.grid[static_cast<std::size_t>(c - 1)];
  return text;
}

std::string KeyLine(const DataSet& data, int i) {
  const auto& keys = data.key_texts;
  const auto at = [&keys](int n) { return keys[static_cast<std::size_t>(n - 1)]; };
  return at(i) + " " + at(i + 4) + " " + at(i + 8);
}

std::string GridLetters(CellView view) {
  // Each letter stands over the first character of its column's cells.
  const int first = FirstShownColumn(view);
  // One space between letters puts them two characters apart, which is the width a cell needs to
  // stay under its letter.
  std::string letters;
  for (int c = first; c < first + kHalfColumns; ++c) {
    if (c > first) letters += ' ';
    letters += ColumnLabel(c);
  }
  return letters;
}

std::string RowText(const Row& row, const DataSet&, CellView view) {
  const int first = FirstShownColumn(view);
  std::string text = FieldsText(row);
  text += CellsText(row, first, first + kHalfColumns - 1);
  return text;
}

void ShowKeyPanel(Console& console, const DataSet& data) {
  console.SetWindow(kKeyArea);
  console.ClearWindow();
  console.WriteLine("KEY:");
  for (int i = 1; i <= 4; ++i) {
    console.MoveCursor(1, i + 1);
    console.ClearToLineEnd();
    console.WriteText(KeyLine(data, i));
  }
}

// The main loop wraps TopRow back into 4 to 160 before it redraws.
const Menu kDisplayMenu{"DISPLAY MENU",
                        {"L)eft     R)ight", "U)p       G)rid", "D)own     M)enu"},
                        {{'L', [](Application& a) { a.view() = ViewOf(Half::Left); }},
                         {'R', [](Application& a) { a.view() = ViewOf(Half::Right); }},
                         {'D', [](Application& a) { a.top_row() += kScrollRows; }},
                         {'U', [](Application& a) { a.top_row() -= kScrollRows; }},
                         FirstPageChoice(),
                         {'G', [](Application& a) { ToggleGrid(a.table()); }}}};

}  // namespace korveda::schedule
