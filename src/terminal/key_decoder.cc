#include "terminal/key_decoder.h"

#include <optional>

namespace korveda {

namespace {

constexpr char kEsc = '\x1b';
// Longest parameter and intermediate text of a control sequence taken for a
// key ("1;5" and "<0;120;40" are usual); a longer run after ESC [ is typed
// text, not a key.
constexpr std::size_t kMaxSequence = 32;

// What the bytes at the front of the buffer are.
struct Match {
  enum Kind { None, Incomplete, Full } kind = None;
  std::size_t length = 0;
  Key key;
};

Match Full(std::size_t length, Key key) { return {Match::Full, length, std::move(key)}; }
Match Incomplete() { return {Match::Incomplete, 0, {}}; }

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

// The keypad's digits and point in application mode, which urxvt and st
// send with NumLock off: the cursor and editing keys on them, as xterm sends
// those keys; 0 for another letter.
const char* KeypadNumLockOffName(char final) {
  switch (final) {
    case 'p':
      return "ins";
    case 'q':
      return "end";
    case 'r':
      return "down";
    case 's':
      return "pgdn";
    case 't':
      return "left";
    case 'u':
      return "beg";
    case 'v':
      return "right";
    case 'w':
      return "home";
    case 'x':
      return "up";
    case 'y':
      return "pgup";
    case 'n':
      return "del";
    default:
      return nullptr;
  }
}

// The bytes of a control sequence after its introducer (ECMA-48):
// parameters, then intermediates, then one final byte.
bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

// ESC at the front: a CSI or SS3 sequence, whole or begun, or none. A whole
// one that names no key the decoder knows (a mouse report, another
// keyboard protocol's key) is one Key::Unknown, so that none of its bytes
// is taken for a key of its own.
Match ControlSequence(std::string_view bytes) {
  if (bytes.size() < 2) return Incomplete();
  const char introducer = bytes[1];
  if (introducer != '[' && introducer != 'O') return {};
  if (introducer == '[' && bytes.size() >= 3 && bytes[2] == '[') {
    // The Linux console's F1 to F5: ESC [ [ and a letter.
    if (bytes.size() < 4) return Incomplete();
    const char c = bytes[3];
    if (c >= 'A' && c <= 'E') return Full(4, Key::Function("f" + std::to_string(c - 'A' + 1)));
    if (IsFinal(c)) return Full(4, Key::Unknown());
    return {};
  }
  std::size_t end = 2;
  while (end < bytes.size() && IsParameterByte(bytes[end])) ++end;
  const std::string_view parameters = bytes.substr(2, end - 2);
  const bool plain = parameters.find_first_not_of("0123456789;") == std::string_view::npos;
  // rxvt ends its shifted keys with '$', an intermediate, and sends no final byte.
  if (introducer == '[' && plain && !parameters.empty() && end < bytes.size() && bytes[end] == '$')
    return Full(end + 1, Key::Function("s-" + TildeName(Numbers(parameters)[0])));
  // SS3 takes no intermediates: ESC O and a blank is Escape and text.
  while (introducer == '[' && end < bytes.size() && IsIntermediate(bytes[end])) ++end;
  if (end - 2 > kMaxSequence) return {};
  if (end == bytes.size()) return Incomplete();
  const char final = bytes[end];
  if (!IsFinal(final)) return {};
  if (!plain || end - 2 > parameters.size()) return Full(end + 1, Key::Unknown());
  if (introducer == '[' && final == 'M' && parameters.empty()) {
    // An X10 mouse report: three bytes of button and place follow.
    if (bytes.size() < end + 4) return Incomplete();
    return Full(end + 4, Key::Unknown());
  }
  const std::vector<int> numbers = Numbers(parameters);
  std::string name;
  int modifier = numbers.size() >= 2 ? numbers[1] : 1;
  if (introducer == 'O') {
    // Older xterms put the modifier alone: ESC O 2 R for shift-F3.
    if (numbers.size() == 1) modifier = numbers[0];
    if (final == 'M') return Full(end + 1, Key::Enter());
    if (const char* off = KeypadNumLockOffName(final))
      return Full(end + 1, Key::Function(ModifierPrefix(modifier) + off));
    // The keypad's operators: what the key shows, whatever modifier came with it.
    if (const char shown = KeypadCharacter(final)) return Full(end + 1, Key::Char(std::string(1, shown)));
    if (final != 'Z') name = LetterName(final);
  } else if (final == '~') {
    name = TildeName(numbers[0]);
  } else if (final == '^' || final == '@') {
    // rxvt's control and control-shift forms of the same keys.
    name = (final == '^' ? "c-" : "s-c-") + TildeName(numbers[0]);
  } else {
    name = LetterName(final);
    if (numbers.size() == 1) modifier = numbers[0];
  }
  if (name.empty()) return Full(end + 1, Key::Unknown());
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
  // The DEC layout that xterm, VTE, rxvt, screen and tmux all send: j to o
  // are the characters from '*' to '/' in order, X the keypad's '='. The
  // digits and point (p to y, n) come in this form only with NumLock off
  // (urxvt, st): the program keeps the keypad numeric, where NumLock on
  // types them as they are.
  if (final >= 'j' && final <= 'o' && final != 'n') return static_cast<char>('*' + (final - 'j'));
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
        Match form = ControlSequence(rest);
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
