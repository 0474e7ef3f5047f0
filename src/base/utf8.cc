/*
 * Splits, counts, cuts, pads and converts UTF-8 text by character instead of by byte. CharLength
 * sets the character boundaries for the rest: a byte that starts no well-formed sequence counts as
 * one character of its own, so every walk moves forward and ends on malformed input too.
 * EndOfFirst finds the cut for Take, Keep, PadTo and HasLengthSlow. A character here is one code
 * point, whatever width it has on a screen.
 */
#include "base/utf8.h"

#include <algorithm>

namespace korveda::utf8 {

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

// `pos` must lie inside the text, since the lead byte is read unchecked. The lead byte gives the
// number of continuation bytes and the smallest code that needs them.
std::size_t CharLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t need = 0;
  char32_t min = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    min = 0x10000;
  } else {
    return 1;
  }
  // pos + need is the index of the last continuation byte, so a sequence cut off by the end of the
  // text counts byte by byte.
  if (pos + need >= text.size()) return 1;
  // Keeps the lead byte's payload bits: five, four or three for one, two or three continuation
  // bytes.
  char32_t code = lead & (0x3F >> need);
  for (std::size_t i = 1; i <= need; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(c)) return 1;
    code = (code << 6) | (c & 0x3F);
  }
  // Refuses overlong forms and surrogates: E0 80 80 gives code 0, below 0x800, so E0 counts alone.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 1;
  return need + 1;
}

std::size_t CharCount(std::string_view text) {
  std::size_t count = AsciiPrefix(text.data(), text.size());
  for (std::size_t pos = count; pos < text.size(); pos += CharLength(text, pos)) ++count;
  return count;
}

std::vector<std::string_view> Chars(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t len = CharLength(text, pos);
    out.push_back(text.substr(pos, len));
    pos += len;
  }
  return out;
}

namespace {

// Where the first n characters of the text end, and how many there are.
std::size_t EndOfFirst(std::string_view text, std::size_t n, std::size_t& count) {
  std::size_t pos = AsciiPrefix(text.data(), std::min(text.size(), n));
  count = pos;
  while (pos < text.size() && count < n) {
    // Plain ASCII a byte at a time, without the UTF-8 decoding.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
    } else {
      pos += CharLength(text, pos);
    }
    ++count;
  }
  return pos;
}

}  // namespace

std::string Take(std::string_view text, std::size_t n) {
  if (text.size() <= n) return std::string(text);  // no more characters than bytes
  std::size_t count = 0;
  return std::string(text.substr(0, EndOfFirst(text, n, count)));
}

void Keep(std::string& text, std::size_t n) {
  if (text.size() <= n) return;  // no more characters than bytes
  std::size_t count = 0;
  text.resize(EndOfFirst(text, n, count));
}

// Cuts as well as pads: "é" to 3 becomes "é" and two blanks, four bytes in all.
std::string PadTo(std::string_view text, std::size_t n) {
  std::size_t count = 0;
  std::string out(text.substr(0, EndOfFirst(text, n, count)));
  if (count < n) out.append(n - count, ' ');
  return out;
}

bool HasLengthSlow(std::string_view text, std::size_t n) {
  std::size_t count = 0;
  // Both tests are needed: "abc" with n = 2 reaches the count but not the end, "a" the end but not
  // the count.
  return EndOfFirst(text, n, count) == text.size() && count == n;
}

bool DropLast(std::string& text) {
  if (text.empty()) return false;
  std::size_t last = 0;
  // Walks from the front, so that the last boundary is the one CharLength gives.
  for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) last = pos;
  text.erase(last);
  return true;
}

std::string Encode(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

char32_t Decode(std::string_view one_char) {
  if (one_char.empty()) return 0;
  const std::size_t len = CharLength(one_char, 0);
  const auto lead = static_cast<unsigned char>(one_char[0]);
  // A lone byte from 0x80 up is malformed and becomes U+FFFD, the replacement character.
  if (len == 1) return lead < 0x80 ? lead : 0xFFFD;
  char32_t code = lead & (0x3F >> (len - 1));
  for (std::size_t i = 1; i < len; ++i) code = (code << 6) | (static_cast<unsigned char>(one_char[i]) & 0x3F);
  return code;
}

std::string BlankControls(std::string_view text) {
  std::string shown;
  for (const std::string_view c : Chars(text)) {
    const char32_t code = Decode(c);
    // Covers the C0 and C1 controls, DEL and malformed bytes; each becomes one blank, which keeps
    // the character count.
    const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0xFFFD;
    shown += control ? std::string_view(" ") : c;
  }
  return shown;
}

}  // namespace korveda::utf8
