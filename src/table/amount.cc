#include "table/amount.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace korveda {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// True when a number that from_chars found out of range is too large rather
// than too small: the decimal position of its first significant digit plus
// its power of ten is above zero.
bool BeyondLargest(std::string_view mantissa, std::string_view exponent) {
  long magnitude = 0;
  const std::size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) {
    magnitude = static_cast<long>(whole.size() - first);
  } else if (point != std::string_view::npos) {
    const std::string_view fraction = mantissa.substr(point + 1);
    const std::size_t nonzero = fraction.find_first_not_of('0');
    if (nonzero == std::string_view::npos) return false;
    magnitude = -static_cast<long>(nonzero);
  }
  bool negative = false;
  std::size_t pos = 0;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) negative = exponent[pos++] == '-';
  long power = 0;
  // Saturates: far beyond any double either way.
  for (; pos < exponent.size() && power < 100000; ++pos) power = power * 10 + (exponent[pos] - '0');
  return magnitude + (negative ? -power : power) > 0;
}

}  // namespace

std::string FormatAmount(Amount amount, int width) {
  std::string text;
  if (std::isnan(amount)) {
    text = "nan";
  } else {
    if (amount < 0) text = "-";
    // Every finite double above 2^52 is whole already; fixed with no
    // decimals writes its exact digits.
    char digits[400];
    const double whole = std::fabs(std::round(amount));
    // Below 2^53 the whole number is exact in an integer, whose digits come cheaper.
    const auto result = whole < 9007199254740992.0
                            ? std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(whole))
                            : std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
    text.append(digits, result.ptr);
  }
  const auto have = static_cast<int>(text.size());
  if (have < width) text.insert(0, static_cast<std::size_t>(width - have), ' ');
  return text;
}

std::optional<Amount> ParseDecimal(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const std::size_t digits_start = pos;
  pos = SkipDigits(text, pos);
  if (pos == digits_start) return std::nullopt;
  if (pos < text.size() && text[pos] == '.') {
    const std::size_t fraction_start = ++pos;
    pos = SkipDigits(text, pos);
    if (pos == fraction_start) return std::nullopt;
  }
  const std::size_t mantissa_end = pos;
  std::size_t exponent_start = pos;
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    exponent_start = ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t power_start = pos;
    pos = SkipDigits(text, pos);
    if (pos == power_start) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  // from_chars takes no plus sign; the syntax above is already checked.
  const std::size_t from = text[0] == '+' ? 1 : 0;
  Amount value = 0;
  const auto result = std::from_chars(text.data() + from, text.data() + text.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    if (BeyondLargest(text.substr(digits_start, mantissa_end - digits_start),
                      mantissa_end == text.size() ? std::string_view() : text.substr(exponent_start)))
      return std::nullopt;
    return 0.0;
  }
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Amount> ParseGroupedDecimal(std::string_view text) {
  const std::size_t last_comma = text.rfind(',');
  if (last_comma == std::string_view::npos) return ParseDecimal(text);
  std::string plain;
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) plain += text[pos++];
  // The first group: one to three digits, not a lone leading zero.
  const std::size_t first_end = SkipDigits(text, pos);
  if (first_end == pos || first_end - pos > 3 || text[pos] == '0') return std::nullopt;
  plain.append(text.substr(pos, first_end - pos));
  pos = first_end;
  // Then groups of exactly three, each after its comma, up to the last comma.
  while (pos < text.size() && text[pos] == ',') {
    const std::size_t group_end = SkipDigits(text, pos + 1);
    if (group_end - (pos + 1) != 3) return std::nullopt;
    plain.append(text.substr(pos + 1, 3));
    pos = group_end;
  }
  if (pos <= last_comma) return std::nullopt;
  // The fraction and the power of ten, if any, as without grouping.
  plain.append(text.substr(pos));
  return ParseDecimal(plain);
}

Amount ParseAmount(std::string_view entry) {
  while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
  return ParseGroupedDecimal(entry).value_or(0.0);
}

}  // namespace korveda
