// What the terminal is sent for a character, and its moves expanded once.
#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "base/utf8.h"
#include "terminal/screen_writer.h"

namespace korveda {

// Gives what one screen cell shows: a space for an empty cell, and "?" for whatever cannot fill
// exactly one column. wcwidth and nl_langinfo go by the current LC_CTYPE, so the locale must be
// set before this is called.
std::string CellGlyph(const std::string& ch) {
  if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) >= 32 && static_cast<unsigned char>(ch[0]) < 127) return ch;
  if (ch.empty()) return " ";
  const char32_t code = utf8::Decode(ch);
  // A real U+FFFD in the text passes; other bytes that merely decode to it become "?".
  if (code < 32 || code == 127 || code > 0x10FFFF || (code == 0xFFFD && ch != utf8::Encode(0xFFFD))) return "?";
  const auto wide = static_cast<wchar_t>(code);
  // Double-width characters (2), combining marks (0) and unprintable ones (-1) would all put the
  // columns after them out of step.
  if (wcwidth(wide) != 1) return "?";
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return ch;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  // A character the locale cannot encode gives (size_t)-1, which the length test below also turns
  // into "?".
  const std::size_t length = std::wcrtomb(bytes, wide, &state);
  // In another character set a cell is one byte, and never one that a
  // terminal of 8-bit controls would act on.
  if (length != 1 || (static_cast<unsigned char>(bytes[0]) >= 0x80 && static_cast<unsigned char>(bytes[0]) < 0xA0))
    return "?";
  return std::string(bytes, length);
}

// The old converter is dropped first, so an empty name or one iconv cannot open leaves none, and
// Shown then returns CellGlyph's result unconverted. charset_ is set only together with a working
// converter.
void TerminalStrings::SetCharset(const std::string& charset) {
  charset_.clear();
  to_charset_.reset();
  if (charset.empty()) return;
  auto converter = std::make_shared<const IconvHandle>(charset, "UTF-8");
  if (!converter->ok()) return;
  charset_ = charset;
  to_charset_ = std::move(converter);
}

std::string TerminalStrings::Shown(const std::string& ch) const {
  std::string glyph = CellGlyph(ch);
  // ASCII goes out as it is, without a conversion.
  if (!to_charset_ || (glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80)) return glyph;
  to_charset_->Reset();
  char in[8];
  char out[8];
  const std::size_t length = std::min(glyph.size(), sizeof in);
  std::memcpy(in, glyph.data(), length);
  char* from = in;
  char* to = out;
  std::size_t left = length;
  std::size_t room = sizeof out;
  // iconv fails here when the target set lacks the character, and the cell then shows "?".
  if (iconv(to_charset_->get(), &from, &left, &to, &room) == static_cast<std::size_t>(-1) || left != 0) return "?";
  const auto written = static_cast<std::size_t>(to - out);
  // One cell must stay one byte, outside the 8-bit controls 0x80 to 0x9F. In ISO-8859-1 "é"
  // becomes E9 and is sent; in windows-1252 the euro sign becomes 80 and is shown as "?".
  if (written != 1 || (static_cast<unsigned char>(out[0]) >= 0x80 && static_cast<unsigned char>(out[0]) < 0xA0))
    return "?";
  return std::string(out, 1);
}

TerminalStrings::TerminalStrings(TerminalCaps caps) : caps_(std::move(caps)) {
  if (caps_.bold == "\x1b[1m") {
    // Any terminal that takes ESC[1m for bold takes ESC[m for normal: the
    // shortest pair, and no character set chosen again with it.
    bright_on_ = "\x1b[1m";
    bright_off_ = "\x1b[m";
  } else {
    bright_on_ = caps_.bold;
    bright_off_ = caps_.attributes_off;
  }
  address_.resize(kScreenRows * kScreenColumns);
  address_done_.resize(address_.size());
  // Counts index these directly, so the extra entry lets a count of a whole row, kScreenColumns,
  // have its own slot.
  for (auto* cache : {&column_, &right_, &left_, &erase_}) cache->resize(kScreenColumns + 1);
  for (auto* done : {&column_done_, &right_done_, &left_done_, &erase_done_}) done->resize(kScreenColumns + 1);
  for (auto* cache : {&row_, &down_, &up_}) cache->resize(kScreenRows + 1);
  for (auto* done : {&row_done_, &down_done_, &up_done_}) done->resize(kScreenRows + 1);
  // Parameters take the fewest digits at their smallest: no move along a row is shorter.
  shortest_move_ = kNoWay;
  // Right, Column and Address already use the caches, so this must come after the resizes. An
  // empty string is a move the terminal lacks and is passed over. With ESC[C (3 bytes), ESC[1G (4)
  // and ESC[1;1H (6), the result is 3; with no move at all it stays kNoWay.
  for (const std::string* move : std::initializer_list<const std::string*>{&caps_.cursor_right, &Right(1), &Column(0),
                                                                           &Address(0, 0), &caps_.cursor_home})
    if (!move->empty()) shortest_move_ = std::min(shortest_move_, move->size());
}

// One slot per cell, row by row: if kScreenColumns were 80, row 2, column 5 would be slot 165.
// Nothing here checks the range, and a column equal to kScreenColumns would share the slot of the
// next row's column 0.
const std::string& TerminalStrings::Address(int row, int column) const {
  return Cached(address_, address_done_, static_cast<std::size_t>(row * kScreenColumns + column), caps_.cursor_address,
                row, column);
}
const std::string& TerminalStrings::Column(int column) const {
  return Cached(column_, column_done_, static_cast<std::size_t>(column), caps_.column_address, column);
}
const std::string& TerminalStrings::Row(int row) const {
  return Cached(row_, row_done_, static_cast<std::size_t>(row), caps_.row_address, row);
}
const std::string& TerminalStrings::Right(int count) const {
  return Cached(right_, right_done_, static_cast<std::size_t>(count), caps_.right_by, count);
}
const std::string& TerminalStrings::Left(int count) const {
  return Cached(left_, left_done_, static_cast<std::size_t>(count), caps_.left_by, count);
}
// The count may run from 0 to kScreenRows, the size its cache was given.
const std::string& TerminalStrings::Down(int count) const {
  return Cached(down_, down_done_, static_cast<std::size_t>(count), caps_.down_by, count);
}
const std::string& TerminalStrings::Up(int count) const {
  return Cached(up_, up_done_, static_cast<std::size_t>(count), caps_.up_by, count);
}
// The count may be at most kScreenColumns, a whole row; a longer run has no slot.
const std::string& TerminalStrings::Erase(int count) const {
  return Cached(erase_, erase_done_, static_cast<std::size_t>(count), caps_.erase_chars, count);
}

}  // namespace korveda
