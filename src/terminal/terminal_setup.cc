#include "terminal/terminal_setup.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace korveda {

namespace {

// The bytes of a key capability, empty when the terminal has none.
const std::string& KeyCap(const TerminalCaps& caps, const std::string& name) {
  static const std::string none;
  for (const auto& [cap, bytes] : caps.keys)
    if (cap == name) return bytes;
  return none;
}

// The keys the terminal description knows, by the names the decoder gives
// the xterm forms of the same keys.
std::vector<KeyString> TerminalKeys(const TerminalCaps& caps) {
  struct Known {
    std::string capability;
    Key key;
  };
  std::vector<Known> known = {
      {"kcuu1", Key::Function("up")},    {"kcud1", Key::Function("down")},
      {"kcub1", Key::Function("left")},  {"kcuf1", Key::Function("right")},
      {"khome", Key::Function("home")},  {"kend", Key::Function("end")},
      {"kpp", Key::Function("pgup")},    {"knp", Key::Function("pgdn")},
      {"kich1", Key::Function("ins")},   {"kdch1", Key::Function("del")},
      {"kcbt", Key::Function("btab")},   {"kri", Key::Function("s-up")},
      {"kind", Key::Function("s-down")}, {"kbeg", Key::Function("beg")},
      {"ka1", Key::Function("a1")},      {"ka3", Key::Function("a3")},
      {"kb2", Key::Function("b2")},      {"kc1", Key::Function("c1")},
      {"kc3", Key::Function("c3")},      {"kel", Key::Function("c-end")},
      {"kbs", Key::Backspace()},         {"kent", Key::Enter()},
  };
  // The keypad's own strings, where the description has them.
  for (const auto& [capability, shown] : {std::pair{"kpADD", "+"},
                                          {"kpSUB", "-"},
                                          {"kpMUL", "*"},
                                          {"kpDIV", "/"},
                                          {"kpDOT", "."},
                                          {"kpCMA", ","},
                                          {"kpZRO", "0"}})
    known.push_back({capability, Key::Char(shown)});
  for (int n = 0; n <= 63; ++n) known.push_back({"kf" + std::to_string(n), Key::Function("f" + std::to_string(n))});
  static constexpr const char* kModified[][2] = {{"kUP", "up"},    {"kDN", "down"}, {"kLFT", "left"}, {"kRIT", "right"},
                                                 {"kHOM", "home"}, {"kEND", "end"}, {"kNXT", "pgdn"}, {"kPRV", "pgup"},
                                                 {"kDC", "del"},   {"kIC", "ins"}};
  // The xterm modifier numbers 3 to 7 as the decoder names them.
  static constexpr const char* kPrefixes[] = {"a-", "s-a-", "c-", "s-c-", "a-c-"};
  for (const auto& [capability, name] : kModified) {
    known.push_back({capability, Key::Function(std::string("s-") + name)});
    for (int modifier = 3; modifier <= 7; ++modifier)
      known.push_back(
          {capability + std::to_string(modifier), Key::Function(std::string(kPrefixes[modifier - 3]) + name)});
  }
  std::vector<KeyString> keys;
  for (const Known& k : known) {
    const std::string& bytes = KeyCap(caps, k.capability);
    // Only sequences: a key string of one plain byte would take that byte
    // from typed text (Backspace is one either way).
    if (bytes.empty() || (k.key.kind != KeyKind::Backspace && (bytes.size() < 2 || bytes[0] != '\x1b'))) continue;
    // An application keypad form is read as the key it comes from, whatever
    // the description calls it (vt100's "kf0" is the keypad's 9).
    if (bytes.size() == 3 && bytes[1] == 'O' && ((bytes[2] >= 'j' && bytes[2] <= 'y') || bytes[2] == 'X')) continue;
    keys.push_back({bytes, k.key});
  }
  return keys;
}

}  // namespace

PasteStrings BracketedPaste(const TerminalCaps& caps) {
  PasteStrings paste{caps.paste_on, caps.paste_off, caps.paste_start, caps.paste_end};
  if (!paste.on.empty() && !paste.off.empty()) {
    if (paste.start.empty()) paste.start = "\x1b[200~";
    if (paste.end.empty()) paste.end = "\x1b[201~";
    return paste;
  }
  const char* type = std::getenv("TERM");
  if (type != nullptr && std::string_view(type).starts_with("dumb")) return {};
  return {"\x1b[?2004h", "\x1b[?2004l", "\x1b[200~", "\x1b[201~"};
}

KeyDecoderSetup DecoderSetup(const TerminalCaps& caps, const PasteStrings& paste) {
  KeyDecoderSetup setup;
  setup.keys = TerminalKeys(caps);
  if (!paste.start.empty()) setup.paste_start = paste.start;
  if (!paste.end.empty()) setup.paste_end = paste.end;
  return setup;
}

TtyModeStrings ModeStrings(const TerminalStrings& strings, const PasteStrings& paste) {
  const TerminalCaps& caps = strings.caps();
  TtyModeStrings mode;
  // The keypad's keys as the description gives them, but numeric: in
  // application mode urxvt sends its digits alike with NumLock on and off,
  // and st types them with NumLock off; numeric, NumLock on types digits and
  // off gives cursor keys, as xterm does either way.
  std::string keypad_on = caps.keypad_on;
  for (std::size_t at = keypad_on.find("\x1b="); at != std::string::npos; at = keypad_on.find("\x1b=", at))
    keypad_on.replace(at, 2, "\x1b>");
  mode.enter = caps.enter_full_screen + keypad_on + caps.cursor_normal + paste.on;
  // The cursor goes to the bottom line first, where a terminal without a
  // separate full-screen page lets the shell go on.
  mode.leave = paste.off + strings.Address(kScreenRows - 1, 0) + caps.keypad_off + caps.leave_full_screen;
  mode.reset = caps.attributes_off + caps.cursor_normal;
  return mode;
}

}  // namespace korveda
