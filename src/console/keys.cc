/*
 * Converts keys to and from a text notation, classifies them for line entry and menus, and plays
 * back scripted keys. ParseKeys reads the notation ToScript writes, and ScriptKeys queues its
 * result for WaitKey.
 */
#include "console/keys.h"

#include "base/utf8.h"

namespace korveda {

bool Key::IsPrintable() const {
  if (kind != KeyKind::Char || text.empty()) return false;
  const auto c = static_cast<unsigned char>(text[0]);
  // A single byte of 0x80 or more counts as printable, so a stray byte that is not valid UTF-8 can
  // still be entered.
  if (text.size() == 1) return c >= 32 && c != 127;
  // Multi-byte: refuse C1 control characters (U+0080 to U+009F).
  const char32_t code = utf8::Decode(text);
  return !(code >= 0x80 && code < 0xA0);
}

std::string Key::ToScript() const {
  switch (kind) {
    case KeyKind::Enter:
      return "<ret>";
    case KeyKind::Backspace:
      return "<bs>";
    case KeyKind::Escape:
      return "<esc>";
    case KeyKind::Function:
      return "<" + text + ">";
    case KeyKind::PasteStart:
      return "<paste>";
    case KeyKind::PasteEnd:
      return "</paste>";
    case KeyKind::Unknown:
      return "<unknown>";
    case KeyKind::Char:
      break;
  }
  if (text == "<") return "<lt>";
  if (text == "\t") return "<tab>";
  return text;
}

std::vector<Key> ParseKeys(std::string_view script) {
  std::vector<Key> keys;
  std::size_t pos = 0;
  while (pos < script.size()) {
    if (script[pos] == '<') {
      const std::size_t end = script.find('>', pos + 1);
      // An unclosed '<' and an empty "<>" fall through and are read as plain characters.
      if (end != std::string_view::npos && end > pos + 1) {
        const std::string_view name = script.substr(pos + 1, end - pos - 1);
        bool known = true;
        if (name == "ret") {
          keys.push_back(Key::Enter());
        } else if (name == "esc") {
          keys.push_back(Key::Escape());
        } else if (name == "bs") {
          keys.push_back(Key::Backspace());
        } else if (name == "lt") {
          keys.push_back(Key::Char("<"));
        } else if (name == "tab") {
          keys.push_back(Key::Char("\t"));
        } else if (name == "paste") {
          keys.push_back(Key::PasteStart());
        } else if (name == "/paste") {
          keys.push_back(Key::PasteEnd());
        } else if (name == "unknown") {
          keys.push_back(Key::Unknown());
        } else if (name.find_first_of(" <") == std::string_view::npos) {
          keys.push_back(Key::Function(name));
        } else {
          // A blank or second '<' means this was no key name. In "<<up>" the first '<' becomes a
          // character, and the next round reads "<up>" as one key.
          known = false;
        }
        if (known) {
          pos = end + 1;
          continue;
        }
      }
    }
    const std::size_t len = utf8::CharLength(script, pos);
    keys.push_back(Key::Char(script.substr(pos, len)));
    pos += len;
  }
  return keys;
}

char UpperCase(const Key& key) {
  // Enter, function keys and multi-byte characters give 0, so they match no menu letter.
  if (key.kind != KeyKind::Char || key.text.size() != 1) return 0;
  const char c = key.text[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c;
}

Key ScriptKeys::WaitKey(const Screen&) {
  ++waits_;
  // next_ stays at the end, so a wait after a later Add continues with the new keys.
  if (next_ >= keys_.size()) throw InputEnded{};
  return keys_[next_++];
}

void ScriptKeys::Add(std::string_view script) {
  for (Key& key : ParseKeys(script)) keys_.push_back(std::move(key));
}

}  // namespace korveda
