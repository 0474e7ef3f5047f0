// The page of rows under the column headings, and the display menu that moves it.
#include "console/utf8.h"
#include "framework/application.h"
#include "framework/texts.h"

namespace korveda {

std::string Application::RowNumber(int r) { return RightAligned(std::to_string(r), 3) + " "; }

void Application::PadRow(int r) {
  Row& slot = row(r);
  for (std::size_t f = 0; f < slot.text.size(); ++f) {
    const auto width = static_cast<std::size_t>(profile_.text_widths[f]);
    // A row is padded once; after that a redraw only checks it.
    if (!utf8::HasLength(slot.text[f], width)) slot.text[f] = utf8::PadTo(slot.text[f], width);
  }
}

std::string Application::RowText(int r) {
  if (profile_.row_text) return profile_.row_text(row(r), data_);
  std::string line;
  line.reserve(kScreenColumns);
  const Row& slot = row(r);
  for (std::size_t f = 0; f < slot.text.size(); ++f) {
    if (f > 0) line += ' ';
    line += slot.text[f];
  }
  return line;
}

void Application::ShowRow(int r) {
  PadRow(r);
  // A row widened by a very large figure is cut at the edge, not wrapped
  // onto the next row's line.
  console().CutAtEdge();
  console().BrightText();
  console().WriteText(RowNumber(r));
  console().NormalText();
  console().WriteText(RowText(r));
  console().WriteLine();
}

void Application::ShowPage() {
  SetWindow(kWorkArea);
  console().ClearWindow();
  console().WriteText("    ");
  console().BrightText();
  for (const std::string& heading : data_.headings) console().WriteText(heading);
  if (profile_.heading_tail) console().WriteText(profile_.heading_tail(data_));
  console().NormalText();
  console().WriteLine();
  console().WriteLine();
  for (int r = 1; r <= profile_.fixed_rows; ++r) ShowRow(r);
  for (int line = 0; line < profile_.page_rows; ++line) {
    const int r = data_.top_row + line;
    if (r < 1 || r > profile_.capacity) break;
    ShowRow(r);
  }
}

// The main loop wraps TopRow back into range before it redraws.
const Menu Application::kDisplayMenu{"DISPLAY MENU",
                                     {"U)p", "D)own", "M)enu"},
                                     {{'D', [](Application& a) { a.data().top_row += a.profile().page_rows; }},
                                      {'U', [](Application& a) { a.data().top_row -= a.profile().page_rows; }},
                                      {'M', [](Application& a) { a.GoToFirstPage(); }}}};

}  // namespace korveda
