// An entry prompt, "Enter " + label + ": [" + blanks + "]", whose cursor waits
// just after its opening bracket wherever the prompt is written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"

namespace korveda {

struct Prompt {
  std::string_view label;
  /// The characters the entry keeps, and the blanks between the brackets.
  std::size_t length;
  /// Characters the length does not count (an amount's grouping commas), so
  /// that a number as long as the entry fits with them.
  std::string_view uncounted = {};

  /// "Enter " + label + ": [": the text before the entry.
  std::string Opening() const;
  /// The whole prompt.
  std::string Text() const;
};

/// Writes the prompt at the cursor, puts the cursor on its entry and reads it.
std::string Ask(Console& console, const Prompt& prompt);

}  // namespace korveda
