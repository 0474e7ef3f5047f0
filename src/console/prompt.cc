#include "console/prompt.h"

#include "base/utf8.h"

namespace korveda {

std::string Prompt::Opening() const { return "Enter " + std::string(label) + ": ["; }

std::string Prompt::Text() const { return Opening() + std::string(length, ' ') + "]"; }

std::string Ask(Console& console, const Prompt& prompt) {
  const int column = console.CursorColumn();
  const int row = console.CursorRow();
  console.WriteText(prompt.Text());
  // A prompt wider than its window wraps: the entry stays on its first line.
  console.MoveCursor(column + static_cast<int>(utf8::CharCount(prompt.Opening())), row);
  if (prompt.uncounted.empty()) return console.ReadEntry(prompt.length);
  const std::string line = console.ReadEntry(Console::kEntryLimit);
  // Up to and with the length-th character that counts.
  std::string kept;
  std::size_t counted = 0;
  for (const std::string_view c : utf8::Chars(line)) {
    if (counted == prompt.length) break;
    kept += c;
    if (prompt.uncounted.find(c) == std::string_view::npos) ++counted;
  }
  return kept;
}

}  // namespace korveda
