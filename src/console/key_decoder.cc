#include "console/key_decoder.h"

#include <optional>

namespace korveda {

namespace {

constexpr char kEsc = '\x1b';
// Longest parameter text of an xterm key form ("1;5" and "24;8" are usual);
// a longer run after ESC [ is typed text, not a key.
constexpr std::size_t kMaxParameters = 16;

// What the bytes at the front of the buffer are.
struct Match {
  enum Kind { None, Incomplete, Full } kind = None;
  std::size_t length = 0;
  Key key;
};

Match Full(std::size_t length, Key key) { return {Match::Full, length, std::move(key)}; }
Match Incomplete() { return {Match::Incomplete, 0, {}}; }

bool IsParameter(char c) { return (c >= '0' && c <= '9') || c == ';'; }

// The xterm modifier parameter (1 + shift 1, alt 2, ctrl 4, meta 8) as a prefix of the name.
std::string ModifierPrefix(int modifier) {
  if (modifier < 2) return {};
  const int bits = modifier - 1;
  std::string prefix;
  if (bits & 1) prefix += "s-";
  if (bits & 2) prefix += "a-";
  if (bits & 4) prefix += "c-";
  if (bits & 8) prefix += "m-";
  return prefix;
}

std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(any ? value : -1);
      value = 0;
      any = false;
    } else if (value < 10000) {
      value = value * 10 + (c - '0');
      any = true;
    }
  }
  numbers.push_back(any ? value : -1);
  return numbers;
}

std::string LetterName(char final) {
  switch (final) {
    case 'A':
      return "up";
    case 'B':
      return "down";
    case 'C':
      return "right";
    case 'D':
      return "left";
    case 'H':
      return "home";
    case 'F':
      return "end";
    case 'E':
    case 'G':
      return "beg";  // the keypad's middle key with NumLock off (G on the Linux console)
    case 'P':
      return "f1";
    case 'Q':
      return "f2";
    case 'R':
      return "f3";
    case 'S':
      return "f4";
    case 'Z':
      return "btab";
    default:
      return {};
  }
}

std::string TildeName(int number) {
  switch (number) {
    case 1:
    case 7:
      return "home";
    case 2:
      return "ins";
    case 3:
      return "del";
    case 4:
    case 8:
      return "end";
    case 5:
      return "pgup";
    case 6:
      return "pgdn";
    default:
      break;
  }
  // The function keys' numbers, with the gaps xterm leaves between groups.
  static constexpr int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                             23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < std::size(kFunctionNumbers); ++i)
    if (kFunctionNumbers[i] == number) return "f" + std::to_string(i + 1);
  return "key" + std::to_string(number);
}

// ESC at the front: one of the xterm key forms, or not.
Match XtermForm(std::string_view bytes) {
  if (bytes.size() < 2) return Incomplete();
  const char introducer = bytes[1];
  if (introducer != '[' && introducer != 'O') return {};
  if (introducer == '[' && bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return Incomplete();
    const char c = bytes[3];
    if (c >= 'A' && c <= 'E') return Full(4, Key::Function("f" + std::to_string(c - 'A' + 1)));
    return {};
  }
  std::size_t end = 2;
  while (end < bytes.size() && IsParameter(bytes[end]) && end - 2 < kMaxParameters) ++end;
  if (end - 2 >= kMaxParameters) return {};
  if (end == bytes.size()) return Incomplete();
  const char final = bytes[end];
  const std::string_view parameters = bytes.substr(2, end - 2);
  const std::vector<int> numbers = Numbers(parameters);
  std::string name;
  int modifier = numbers.size() >= 2 ? numbers[1] : 1;
  if (introducer == 'O') {
    // The application keypad: what the key shows, whatever modifier came with it.
    if (final == 'M') return Full(end + 1, Key::Enter());
    if (const char shown = KeypadCharacter(final)) return Full(end + 1, Key::Char(std::string(1, shown)));
  }
  if (final == '~' && introducer == '[') {
    name = TildeName(numbers[0]);
  } else {
    if (final == 'Z' && introducer == 'O') return {};
    name = LetterName(final);
    // Older xterms put the modifier alone: ESC O 2 R for shift-F3.
    if (numbers.size() == 1) modifier = numbers[0];
  }
  if (name.empty()) return {};
  return Full(end + 1, Key::Function(ModifierPrefix(modifier) + name));
}

// A UTF-8 character at the front: its length, Incomplete while it may still
// become one, None when the first byte starts no valid character.
Match Utf8Char(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return Full(1, {});
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return {};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= bytes.size()) return Incomplete();
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80) return {};
  }
  return Full(need + 1, {});
}

// Text: a line end, a UTF-8 character or one byte.
Match TextAt(std::string_view bytes, bool final) {
  if (bytes[0] == '\r' || bytes[0] == '\n') return Full(1, Key::Enter());
  const Match character = Utf8Char(bytes);
  if (character.kind == Match::Incomplete && !final) return character;
  const std::size_t length = character.kind == Match::Full ? character.length : 1;
  return Full(length, Key::Char(bytes.substr(0, length)));
}

// Which of two whole matches to take: the longer; the first one on a tie.
void Prefer(std::optional<Match>& best, Match candidate) {
  if (!best || candidate.length > best->length) best = std::move(candidate);
}

}  // namespace

char KeypadCharacter(char final) {
  // The DEC layout that xterm, VTE, rxvt, screen and tmux all send: j to y
  // are the characters from '*' to '9' in order, X the keypad's '='.
  if (final >= 'j' && final <= 'y') return static_cast<char>('*' + (final - 'j'));
  if (final == 'X') return '=';
  return 0;
}

KeyDecoder::KeyDecoder(KeyDecoderSetup setup) : setup_(std::move(setup)) {
  std::erase_if(setup_.keys, [](const KeyString& key) { return key.bytes.empty(); });
  auto note = [this](const std::string& bytes) {
    if (!bytes.empty()) starts_key_[static_cast<unsigned char>(bytes[0])] = true;
  };
  for (const KeyString& key : setup_.keys) note(key.bytes);
  note(setup_.paste_start);
  note(setup_.paste_end);
  starts_key_[static_cast<unsigned char>(kEsc)] = true;
}

std::vector<Key> KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  return Decode(false);
}

KeyDecoder::Wait KeyDecoder::Waiting() const {
  if (in_paste_) return Wait::PasteEnd;
  if (!held_.empty()) return hold_;
  return after_cr_ ? Wait::Key : Wait::None;
}

std::vector<Key> KeyDecoder::Flush() {
  std::vector<Key> keys = Decode(true);
  after_cr_ = false;
  return keys;
}

std::vector<Key> KeyDecoder::EndPaste() {
  if (!in_paste_) return {};
  std::vector<Key> keys = Flush();
  in_paste_ = false;
  keys.push_back(Key::PasteEnd());
  return keys;
}

std::vector<Key> KeyDecoder::Decode(bool final) {
  std::vector<Key> keys;
  std::size_t pos = 0;
  while (pos < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(pos);
    const unsigned char lead = static_cast<unsigned char>(rest[0]);
    if (!starts_key_[lead] && lead >= 32 && lead < 127) {
      // Plain ASCII text, the common case: one key a byte.
      keys.push_back(Key::Char(rest.substr(0, 1)));
      ++pos;
      after_cr_ = false;
      continue;
    }
    if (after_cr_ && lead == '\n') {
      // The LF of a CR LF: the CR was the Enter.
      ++pos;
      after_cr_ = false;
      continue;
    }
    bool incomplete = false;
    std::optional<Match> best;
    auto consider = [&](std::string_view bytes, const Key& key) {
      if (bytes.empty()) return;
      if (rest.starts_with(bytes)) {
        Prefer(best, Full(bytes.size(), key));
      } else if (bytes.starts_with(rest)) {
        incomplete = true;
      }
    };
    if (!starts_key_[lead]) {
      // No key string or marker starts with this byte (an Enter, a Backspace, UTF-8): none is tried.
    } else if (in_paste_) {
      consider(setup_.paste_end, Key::PasteEnd());
    } else {
      consider(setup_.paste_start, Key::PasteStart());
      for (const KeyString& key : setup_.keys) consider(key.bytes, key.key);
      if (rest[0] == kEsc) {
        Match form = XtermForm(rest);
        if (form.kind == Match::Incomplete) incomplete = true;
        if (form.kind == Match::Full) Prefer(best, std::move(form));
      }
    }
    if (incomplete && !final) {
      hold_ = Wait::Key;
      break;
    }
    Match match;
    if (best) {
      match = std::move(*best);
    } else if (!in_paste_ && rest[0] == kEsc) {
      match = Full(1, Key::Escape());
    } else if (!in_paste_ && (rest[0] == '\b' || rest[0] == '\x7f')) {
      match = Full(1, Key::Backspace());
    } else {
      match = TextAt(rest, final);
      if (match.kind == Match::Incomplete) {
        hold_ = Wait::Character;
        break;
      }
    }
    after_cr_ = match.key.kind == KeyKind::Enter && rest[0] == '\r' && match.length == 1;
    pos += match.length;
    if (match.key.kind == KeyKind::PasteEnd && pos < held_.size()) {
      // Bytes came with the marker in one read: they were pasted along with
      // it (text that holds the marker), so it ends nothing and is dropped.
      continue;
    }
    if (match.key.kind == KeyKind::PasteStart) in_paste_ = true;
    if (match.key.kind == KeyKind::PasteEnd) in_paste_ = false;
    keys.push_back(std::move(match.key));
  }
  held_.erase(0, pos);
  return keys;
}

}  // namespace korveda
