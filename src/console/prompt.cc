#include "console/prompt.h"

#include "console/utf8.h"

namespace korveda {

std::string Prompt::Opening() const { return "Enter " + std::string(label) + ": ["; }

std::string Prompt::Text() const { return Opening() + std::string(length, ' ') + "]"; }

std::string Ask(Console& console, const Prompt& prompt) {
  const int column = console.CursorColumn();
  const int row = console.CursorRow();
  console.WriteText(prompt.Text());
  // A prompt wider than its window wraps: the entry stays on its first line.
  console.MoveCursor(column + static_cast<int>(utf8::CharCount(prompt.Opening())), row);
  return console.ReadEntry(prompt.length);
}

}  // namespace korveda
