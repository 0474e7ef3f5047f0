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
  /// ind and ri: a line feed on the last line and a reverse one on the first, which scroll.
  std::string scroll_forward, scroll_reverse;
  // Strings in terminfo's parameter notation, empty when the terminal has none.
  std::string cursor_address, column_address, row_address, right_by, left_by, down_by, up_by, erase_chars, insert_chars;
  /// lines and cols: the size of the terminal's screen, 0 when not described.
  int lines = 0, columns = 0;
  /// The terminal type whose strings these are when TERM's has no entry
  /// here ("xterm-256color" for a kind of xterm); empty for TERM's own.
  std::string stand_in;
  /// The stand-in's strings are the program's own: the system lacks its entry too.
  bool built_in = false;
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

/// The terminal type's capabilities from terminfo. A type without an entry
/// whose name says it speaks as xterm or screen does (xterm-ghostty,
/// tmux-direct) gets that entry, the system's or else the program's own,
/// with `stand_in` saying so. Throws std::runtime_error, saying what to do,
/// when TERM is not set or no entry can stand in. `fd` is the terminal, as
/// setupterm takes it.
TerminalCaps LoadTerminalCaps(const char* type, int fd);

/// The entry that stands in for a type without one: "xterm-256color",
/// "screen", or empty when the name says nothing of what it speaks.
std::string StandInType(const std::string& type);

/// The program's own strings for the stand-in types, where the system has no
/// entry for them either; an empty TerminalCaps for any other type.
TerminalCaps BuiltInCaps(const std::string& type);

/// A parameterised capability with its parameters filled in (terminfo's tparm).
std::string ExpandCap(const std::string& format, int first, int second = 0);

/// The capability without padding ("$<2>", "$<5*/>").
std::string WithoutPadding(const std::string& text);

}  // namespace korveda
