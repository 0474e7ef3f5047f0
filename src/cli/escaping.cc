// Texts from other people's files made safe to show: escaped so that no byte
// drives a terminal, and made valid UTF-8.
#include <cstdio>

#include "base/utf8.h"
#include "cli/data_files.h"

namespace korveda::cli {

namespace {

void Octal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// A C1 control: U+0080 to U+009F, two bytes in UTF-8.
bool IsC1(std::string_view c) {
  return c.size() == 2 && static_cast<unsigned char>(c[0]) == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0;
}

void EscapeInto(std::string& out, std::string_view text, bool backslash) {
  for (std::string_view c : utf8::Chars(text)) {
    const auto first = static_cast<unsigned char>(c[0]);
    if (c.size() == 1 && (first < 0x20 || first >= 0x7F || (backslash && c[0] == '\\'))) {
      static constexpr std::string_view kNamed = "\a\b\t\n\v\f\r";
      static constexpr std::string_view kLetters = "abtnvfr";
      if (const std::size_t named = kNamed.find(c[0]); named != std::string_view::npos) {
        out += '\\';
        out += kLetters[named];
      } else if (c[0] == '\\') {
        out += "\\\\";
      } else {
        Octal(out, first);
      }
    } else if (IsC1(c)) {
      for (const char byte : c) Octal(out, static_cast<unsigned char>(byte));
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  EscapeInto(out, text, true);
  return out;
}

std::string ForTerminal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    const bool crlf = end < bytes.size() && !line.empty() && line.back() == '\r';
    if (crlf) line.remove_suffix(1);
    // Backslashes stay: a JSON document or the list, escaped already, must reach the terminal as it is.
    EscapeInto(out, line, false);
    if (end < bytes.size()) out += crlf ? "\r\n" : "\n";
    pos = end + 1;
  }
  return out;
}

std::string JsonForTerminals(std::string dumped) {
  // In valid UTF-8, 0x7F and the pair C2 80..C2 9F are only ever those
  // characters, and in a dumped document they stand only inside texts.
  std::string out;
  out.reserve(dumped.size());
  for (std::size_t i = 0; i < dumped.size(); ++i) {
    const auto byte = static_cast<unsigned char>(dumped[i]);
    const bool c1 = byte == 0xC2 && i + 1 < dumped.size() && static_cast<unsigned char>(dumped[i + 1]) < 0xA0 &&
                    static_cast<unsigned char>(dumped[i + 1]) >= 0x80;
    if (byte != 0x7F && !c1) {
      out += dumped[i];
      continue;
    }
    const unsigned code = c1 ? static_cast<unsigned char>(dumped[++i]) : byte;
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
  }
  return out;
}

std::string ValidUtf8(std::string_view text, int& replaced) {
  std::string out;
  out.reserve(text.size());
  for (std::string_view c : utf8::Chars(text)) {
    if (c.size() == 1 && static_cast<unsigned char>(c[0]) >= 0x80) {
      out += "\xEF\xBF\xBD";
      ++replaced;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace korveda::cli
