// Text is UTF-8. A width or a cut counts characters, never bytes; a byte that
// is not part of a valid UTF-8 sequence counts as one character and is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace korveda::utf8 {

/// How many of the first `size` bytes are plain ASCII before the first that
/// is not: eight bytes a step, as most text is ASCII throughout.
inline std::size_t AsciiPrefix(const char* bytes, std::size_t size) {
  std::size_t n = 0;
  for (; n + 8 <= size; n += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + n, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (n < size && static_cast<unsigned char>(bytes[n]) < 0x80) ++n;
  return n;
}

/// Byte length of the character that starts at text[pos] (1 for a stray byte).
std::size_t CharLength(std::string_view text, std::size_t pos);

/// Number of characters in the text.
std::size_t CharCount(std::string_view text);

/// The characters of the text, each as its own byte string.
std::vector<std::string_view> Chars(std::string_view text);

/// The first n characters of the text (all of it when shorter).
std::string Take(std::string_view text, std::size_t n);

/// Take, in place: the text cut after its first n characters.
void Keep(std::string& text, std::size_t n);

/// The first n characters, then blanks up to n characters.
std::string PadTo(std::string_view text, std::size_t n);

/// HasLength for any text: each character decoded.
bool HasLengthSlow(std::string_view text, std::size_t n);

/// True when the text is exactly n characters long.
inline bool HasLength(std::string_view text, std::size_t n) {
  // Fewer bytes than n cannot make n characters; n plain bytes make exactly n.
  if (text.size() < n) return false;
  if (text.size() == n && AsciiPrefix(text.data(), n) == n) return true;
  return HasLengthSlow(text, n);
}

/// Removes the last character; returns false when the text was empty.
bool DropLast(std::string& text);

/// The character as UTF-8, from a code point.
std::string Encode(char32_t code);

/// The code point of a valid sequence, or U+FFFD for a stray byte.
char32_t Decode(std::string_view one_char);

/// The text with every control character (C0, DEL, C1) and every stray byte
/// made a blank: for text from outside (another program's message, a file
/// another user wrote) that must not drive the terminal.
std::string BlankControls(std::string_view text);

}  // namespace korveda::utf8
