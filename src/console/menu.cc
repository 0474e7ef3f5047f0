/*
 * Draws a menu's text and leaves the cursor ready for the choice.
 */
#include "console/menu.h"

#include "base/utf8.h"

namespace korveda {

void DrawMenu(Console& console, const Area& area, std::string_view title, const std::vector<std::string_view>& lines) {
  console.SetWindow(area);
  console.ClearWindow();
  console.BrightText();
  console.WriteLine(title);
  console.NormalText();
  for (std::string_view line : lines) console.WriteLine(line);
  // A 4-character title puts the cursor in column 6, with column 5 blank.
  console.MoveCursor(static_cast<int>(utf8::CharCount(title)) + 2, 1);
}

}  // namespace korveda
