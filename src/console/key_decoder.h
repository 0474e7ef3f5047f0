// Turns the bytes a terminal sends into keys. Pure: it knows no terminal and
// no curses; whoever reads the terminal feeds it what arrived and gets keys.
//
// What is one key:
// - A byte string of the terminal's own keys, given to the constructor (the
//   terminal description's cursor, function and editing key strings).
// - The xterm forms of cursor, function and editing keys, with or without
//   modifiers: CSI [0-9;]* then one of A-D H F P-S Z ~, SS3 [0-9;]* then one of
//   A-D H F P-S, and the Linux console's ESC [ [ A-E (F1 to F5).
// - CR and LF are each an Enter (CR LF is two), 8 and 127 are Backspace.
// - A UTF-8 character, also when its bytes arrive in separate chunks.
// Anything else is taken byte by byte: ESC that starts none of the above is an
// Escape and what follows it is decoded afresh ("ESC Office" is Escape, then
// "Office"); a byte that is not part of valid UTF-8 is a Key::Char of that one
// byte, so that it reaches the data unchanged.
//
// A bracketed paste arrives as Key::PasteStart, its text, Key::PasteEnd.
// Inside it every byte is text: line ends are Enter, other control bytes
// (ESC, Backspace) are one-byte Key::Char, and nothing but the end marker is
// taken for a key.
//
// Bytes that may still be the start of a longer key are held. A terminal
// feeds what it reads; while Holding() is true it waits for more bytes a
// short while (the Escape delay) and, when none come, calls Flush(): held
// bytes are then decoded as they stand (a lone ESC becomes Escape).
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

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderSetup setup = {});

  /// Takes the bytes that arrived and returns the keys they complete, in order.
  std::vector<Key> Feed(std::string_view bytes);

  /// True while bytes are held that may begin a longer key.
  bool Holding() const { return !held_.empty(); }

  /// No more bytes came in time: returns the held bytes as keys and holds none.
  std::vector<Key> Flush();

  /// True between a paste's start and end markers.
  bool InPaste() const { return in_paste_; }

 private:
  std::vector<Key> Decode(bool final);

  KeyDecoderSetup setup_;
  // The first bytes of the terminal's key strings and the paste markers: a
  // byte that starts none of them is text, found without trying each string.
  std::array<bool, 256> starts_key_{};
  std::string held_;
  bool in_paste_ = false;
};

}  // namespace korveda
