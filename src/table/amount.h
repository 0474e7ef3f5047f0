// Money amounts, the numbers a row holds beside its texts (BUDGET's): held
// as doubles with any fraction that was typed, written everywhere (screen,
// paper, data file, the command line's exports) as whole numbers.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace korveda {

using Amount = double;

/// The largest magnitude an amount holds; a total beyond it is shown as it.
inline constexpr Amount kLargestAmount = std::numeric_limits<Amount>::max();

/// The nearest whole number (halves away from zero), right-aligned in width
/// characters; a longer text is written whole. A negative amount that rounds
/// to zero is written "-0".
std::string FormatAmount(Amount amount, int width);

/// The number the text holds, all of it: an optional sign, digits, optionally
/// a full stop and digits, optionally E or e, an optional sign and digits.
/// Empty for anything else and for a value too large to hold; a value too
/// small to hold is 0. Never depends on the locale.
std::optional<Amount> ParseDecimal(std::string_view text);

/// ParseDecimal, and also a number whose whole part has commas grouping its
/// digits in threes (1,500 -24,000 1,234,567.5), as spreadsheets and bank
/// statements write amounts. A comma anywhere else (1,50 12,3456 ,500 1,,500
/// 0,500) is no number: in much of the world that is a decimal comma, and
/// guessing would give a value a thousand times too large.
std::optional<Amount> ParseGroupedDecimal(std::string_view text);

/// A typed amount: leading blanks skipped, then ParseGroupedDecimal; 0 for
/// anything that is not a number in full.
Amount ParseAmount(std::string_view entry);

}  // namespace korveda
