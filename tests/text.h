// Text helpers for the tests: padding to a width, trimming, and the lines of
// a file or print-out. Widths count bytes (the tests pad ASCII) unless said otherwise.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace korveda::testing {

/// The text with blanks after it up to `width` (left as it is when longer).
inline std::string Pad(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

/// The text with blanks before it up to `width` (left as it is when longer).
inline std::string Right(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.insert(0, width - out.size(), ' ');
  return out;
}

/// The text with blanks before it up to `width` characters, counting UTF-8
/// characters as the program's fields do.
inline std::string RightAligned(std::string_view text, std::size_t width) {
  const std::size_t have = utf8::CharCount(text);
  return (have < width ? std::string(width - have, ' ') : std::string()) + std::string(text);
}

/// The text without its trailing blanks.
inline std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

/// The text without trailing line ends and blanks.
inline std::string Chomp(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

/// The text `times` times over.
inline std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

/// The lines of bytes ended by CR LF; a last line without its end is marked
/// "<no line end>" so that a comparison shows it.
inline std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back(std::string(bytes.substr(pos)) + "<no line end>");
      break;
    }
    lines.emplace_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

/// The lines each ended by CR LF, as the program writes its files.
inline std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

/// The bytes of a file written line by line with CR LF ends.
inline std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) out.append(line).append("\r\n");
  return out;
}

/// A print-out's last lines, each ended by CR LF, closed as the printer gets
/// them: the last line's line feed left out, then the form feed.
inline std::string ClosedByFormFeed(std::string lines) {
  if (lines.size() < 2 || lines.compare(lines.size() - 2, 2, "\r\n") != 0) return "no line ends here: " + lines;
  lines.back() = '\f';
  return lines;
}

}  // namespace korveda::testing
