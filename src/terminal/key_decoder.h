// Turns the bytes a terminal sends into keys. Pure: it knows no terminal and
// no curses; whoever reads the terminal feeds it what arrived and gets keys.
//
// What is one key:
// - A byte string of the terminal's own keys, given to the constructor (the
//   terminal description's cursor, function and editing key strings).
// - The xterm forms of cursor, function and editing keys, with or without
//   modifiers: CSI [0-9;]* then one of A-H P-S Z ~, SS3 [0-9;]* then one of
//   A-H P-S, rxvt's CSI [0-9]* then $ ^ or @, and the Linux console's
//   ESC [ [ A-E (F1 to F5).
// - The application keypad's forms, SS3 then one of j-y, X or M: the
//   operator the key shows (* + , - / =) or Enter; the digits and point
//   come so only with NumLock off (urxvt, st), and are the cursor and
//   editing keys they stand for there.
// - Any other whole CSI or SS3 sequence (ECMA-48: parameter bytes 0x30-0x3F,
//   intermediates 0x20-0x2F, a final byte 0x40-0x7E; an X10 mouse report's
//   three bytes after ESC [ M) is one Key::Unknown.
// - CR and LF are each an Enter, but CR LF arriving together is one (a
//   terminal in new-line mode sends both for one key); 8 and 127 are Backspace.
// - A UTF-8 character, also when its bytes arrive in separate chunks.
// Anything else is taken byte by byte: ESC that starts none of the above is an
// Escape and what follows it is decoded afresh ("ESC 1" is Escape, then "1");
// a byte that is not part of valid UTF-8 is a Key::Char of that one
// byte, so that it reaches the data unchanged.
//
// A bracketed paste arrives as Key::PasteStart, its text, Key::PasteEnd.
// Inside it every byte is text: line ends are Enter, other control bytes
// (ESC, Backspace) are one-byte Key::Char, and nothing but the end marker is
// taken for a key. An end marker with more bytes after it in the same chunk
// is no end: those bytes were pasted along with it (text that holds the
// marker), and the paste goes on.
//
// Bytes that may still be the start of a longer key are held. A terminal
// feeds what it reads; while Waiting() says so it waits for more bytes that
// long and, when none come, calls Flush() (EndPaste() in a paste): held bytes
// are then decoded as they stand (a lone ESC becomes Escape).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace korveda {

/// One key of the terminal: the bytes it sends and the key they stand for.
struct KeyString {
  std::string bytes;
  Key key;
};

/// What the decoder is told about the terminal.
struct KeyDecoderSetup {
  /// The terminal's key strings; where two match, the longer wins, and a key
  /// string wins over an xterm form of the same length.
  std::vector<KeyString> keys;
  /// The markers around a bracketed paste.
  std::string paste_start = "\x1b[200~";
  std::string paste_end = "\x1b[201~";
};

/// The character an application keypad key ESC O `final` types, 0 when that
/// is no keypad key that types one (the digits and point in this form are
/// NumLock off).
char KeypadCharacter(char final);

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderSetup setup = {});

  /// Takes the bytes that arrived and returns the keys they complete, in order.
  std::vector<Key> Feed(std::string_view bytes);

  /// What the decoder waits for, and so how long the terminal gives it from
  /// the last byte before calling Flush() or EndPaste().
  enum class Wait {
    None,
    /// The rest of a key, or the LF of a CR LF: the Escape delay.
    Key,
    /// The rest of a UTF-8 character: a second, whatever the Escape delay is.
    Character,
    /// The end of a paste: after a second of quiet it ends without its marker.
    PasteEnd,
  };
  Wait Waiting() const;

  /// True while bytes are held that may begin a longer key or character.
  bool Holding() const { return !held_.empty(); }

  /// No more bytes came in time: returns the held bytes as keys and holds none.
  std::vector<Key> Flush();

  /// A paste that went quiet without its end marker: the held bytes as its
  /// text, then Key::PasteEnd. Nothing when no paste is open.
  std::vector<Key> EndPaste();

  /// True between a paste's start and end markers.
  bool InPaste() const { return in_paste_; }

 private:
  std::vector<Key> Decode(bool final);

  KeyDecoderSetup setup_;
  // The first bytes of the terminal's key strings and the paste markers: a
  // byte that starts none of them is text, found without trying each string.
  std::array<bool, 256> starts_key_{};
  std::string held_;
  // What the held bytes may still become.
  Wait hold_ = Wait::None;
  // The last byte decoded was a CR: an LF right after it is the same Enter.
  bool after_cr_ = false;
  bool in_paste_ = false;
};

}  // namespace korveda
