// The bytes that bring a terminal from the screen it shows to the next one:
// only the cells that changed, each run reached by the cheapest move the
// terminal offers, bright text switched by the shortest pair it has. A pure
// function of the two screens and the terminal's strings, so every byte can
// be tested without a terminal.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"
#include "console/terminal_caps.h"

namespace korveda {

/// The terminal's strings as the writer uses them: moves expanded once and
/// kept, so that costing a move is a look-up.
class TerminalStrings {
 public:
  explicit TerminalStrings(TerminalCaps caps);

  const TerminalCaps& caps() const { return caps_; }
  /// Bright on and off: ESC[1m and ESC[m on a terminal whose bold is ESC[1m,
  /// otherwise its bold and its sgr0.
  const std::string& bright_on() const { return bright_on_; }
  const std::string& bright_off() const { return bright_off_; }

  /// Expanded moves, 0-based; empty when the terminal has no such string.
  const std::string& Address(int row, int column) const;
  const std::string& Column(int column) const;
  const std::string& Row(int row) const;
  const std::string& Right(int count) const;
  const std::string& Left(int count) const;
  const std::string& Down(int count) const;
  const std::string& Up(int count) const;
  const std::string& Erase(int count) const;

 private:
  const std::string& Cached(std::vector<std::string>& cache, std::vector<bool>& done, std::size_t index,
                            const std::string& format, int first, int second = 0) const;

  TerminalCaps caps_;
  std::string bright_on_, bright_off_;
  // Filled on first use: most of the 2,000 addresses are never needed.
  mutable std::vector<std::string> address_, column_, row_, right_, left_, down_, up_, erase_;
  mutable std::vector<bool> address_done_, column_done_, row_done_, right_done_, left_done_, down_done_, up_done_,
      erase_done_;
};

/// The bytes that turn `shown` (on the terminal, its cursor where shown's is,
/// normal text) into `next`, leaving the cursor at next's and normal text on.
/// Nothing when nothing visible changed and the cursor stays.
std::string ScreenUpdate(const Screen& shown, const Screen& next, const TerminalStrings& strings);

/// The bytes that draw `next` on a terminal whose content is not known: it is
/// cleared first. Normal text and the character set are chosen on the way.
std::string ScreenRedraw(const Screen& next, const TerminalStrings& strings);

/// The bytes a cell is shown by: its character when it takes exactly one
/// column in the locale, '?' otherwise (a control character, a wide
/// character, a stray byte), so that nothing after it on the line shifts.
std::string CellGlyph(const std::string& ch);

}  // namespace korveda
