// What a terminal type's description sets up: the keys the decoder knows by
// it, bracketed paste, and the strings that enter and leave full-screen mode.
#pragma once

#include <string>

#include "terminal/key_decoder.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_caps.h"
#include "terminal/tty.h"

namespace korveda {

// Bracketed paste: the terminal description's own strings where it has them,
// otherwise the xterm ones on every type: a terminal ignores a private mode
// it lacks (the DEC terminals do), and the paste is kept from the menus
// wherever the emulator behind the type has it. A dumb terminal gets none.
struct PasteStrings {
  std::string on, off, start, end;
};

PasteStrings BracketedPaste(const TerminalCaps& caps);

KeyDecoderSetup DecoderSetup(const TerminalCaps& caps, const PasteStrings& paste);

TtyModeStrings ModeStrings(const TerminalStrings& strings, const PasteStrings& paste);

}  // namespace korveda
