// What the screen writer and the key reader know of a terminal type, as plain
// data: the strings come from the terminfo database, or from a test.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korveda {

struct TerminalCaps {
  // Strings without parameters, empty when the terminal has none; padding
  // ("$<5>") is removed, as no terminal of today needs it.
  std::string clear_screen, clear_to_line_end, carriage_return, cursor_down, cursor_up, cursor_right, cursor_left,
      cursor_home, bold, attributes_off, enter_full_screen, leave_full_screen, cursor_normal, cursor_invisible,
      keypad_on, keypad_off, margins_on, margins_off, insert_char;
  // Strings in terminfo's parameter notation, empty when the terminal has none.
  std::string cursor_address, column_address, row_address, right_by, left_by, down_by, up_by, erase_chars, insert_chars;
  /// am: writing the last column moves to the next line (scrolling on the last one).
  bool auto_margins = false;
  /// xenl: after the last column the cursor waits there until the next character.
  bool late_wrap = false;
  /// Bracketed paste (the extended BE, BD, PS and PE), empty when not described.
  std::string paste_on, paste_off, paste_start, paste_end;
  /// The keys the terminal describes: capability name ("kcuu1", "kf1", the
  /// extended "kLFT5") and the bytes it sends in keypad-transmit mode.
  std::vector<std::pair<std::string, std::string>> keys;
};

/// The terminal type's capabilities from terminfo; throws std::runtime_error
/// when the type is unknown. `fd` is the terminal, as setupterm takes it.
TerminalCaps LoadTerminalCaps(const char* type, int fd);

/// A parameterised capability with its parameters filled in (terminfo's tparm).
std::string ExpandCap(const std::string& format, int first, int second = 0);

/// The capability without padding ("$<2>", "$<5*/>").
std::string WithoutPadding(const std::string& text);

}  // namespace korveda
