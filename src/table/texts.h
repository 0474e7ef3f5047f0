// Dates and right-aligned texts as the headers, pages and print-outs write them.
#pragma once

#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/utf8.h"

namespace korveda {

/// "7/6/2025": day, month and year without leading zeros.
inline std::string DateText(const Date& date) {
  return std::to_string(date.day) + "/" + std::to_string(date.month) + "/" + std::to_string(date.year);
}

inline std::string RightAligned(std::string_view text, std::size_t width) {
  const std::size_t have = utf8::CharCount(text);
  return (have < width ? std::string(width - have, ' ') : std::string()) + std::string(text);
}

}  // namespace korveda
