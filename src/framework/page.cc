// The page of rows under the column headings, and the display menu that moves it.
#include "framework/application.h"

namespace korveda {

void Application::ShowRow(int r) {
  // Showing a row pads it in the table: a save after it writes it padded.
  table_.PadShown(r, view_);
  const std::string text = table_.RowText(r, view_);
  // A row widened by a very large figure is cut at the edge, not wrapped
  // onto the next row's line.
  console().CutAtEdge();
  console().BrightText();
  console().WriteText(Table::RowNumber(r));
  console().NormalText();
  console().WriteText(text);
  console().WriteLine();
}

void Application::ShowPage() {
  const DataSet& data = table_.data();
  SetWindow(kWorkArea);
  console().ClearWindow();
  console().WriteText("    ");
  console().BrightText();
  for (const std::string& heading : data.headings) console().WriteText(heading);
  if (profile_.heading_tail) console().WriteText(profile_.heading_tail(view_));
  console().NormalText();
  console().WriteLine();
  console().WriteLine();
  for (int r = 1; r <= profile_.fixed_rows; ++r) ShowRow(r);
  for (int line = 0; line < profile_.page_rows; ++line) {
    const int r = top_row_ + line;
    if (r < 1 || r > profile_.capacity) break;
    ShowRow(r);
  }
}

// The main loop wraps TopRow back into range before it redraws.
const Menu Application::kDisplayMenu{"DISPLAY MENU",
                                     {"U)p", "D)own", "M)enu"},
                                     {{'D', [](Application& a) { a.top_row() += a.profile().page_rows; }},
                                      {'U', [](Application& a) { a.top_row() -= a.profile().page_rows; }},
                                      FirstPageChoice()}};

}  // namespace korveda
