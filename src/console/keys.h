// Key strokes as values. A key without a character (a cursor or function key)
// is one key of its own kind, so it can never be taken for a menu letter. The
// start and end of a paste are keys too, so that the console can keep pasted
// text away from the menus.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/end_signal.h"

namespace korveda {

/// Unknown: a whole control sequence that names no key (a mouse report,
/// another keyboard protocol's key); it does nothing anywhere.
enum class KeyKind { Char, Enter, Backspace, Escape, Function, PasteStart, PasteEnd, Unknown };

struct Key {
  KeyKind kind = KeyKind::Char;
  /// The character as UTF-8 for KeyKind::Char; the key's name for KeyKind::Function.
  std::string text;

  static Key Char(std::string_view utf8) { return {KeyKind::Char, std::string(utf8)}; }
  static Key Enter() { return {KeyKind::Enter, {}}; }
  static Key Backspace() { return {KeyKind::Backspace, {}}; }
  static Key Escape() { return {KeyKind::Escape, {}}; }
  static Key Function(std::string_view name) { return {KeyKind::Function, std::string(name)}; }
  static Key PasteStart() { return {KeyKind::PasteStart, {}}; }
  static Key PasteEnd() { return {KeyKind::PasteEnd, {}}; }
  static Key Unknown() { return {KeyKind::Unknown, {}}; }

  bool operator==(const Key&) const = default;

  /// True for a character that line entry takes (no control character).
  bool IsPrintable() const;

  /// The key in script notation: "a", "<ret>", "<esc>", "<bs>", "<lt>", "<up>",
  /// "<paste>", "</paste>" and "<unknown>".
  std::string ToScript() const;
};

/// Parses a key script: each character is one key, "<ret>", "<esc>", "<bs>",
/// "<lt>" (a '<'), "<tab>" and names such as "<up>" or "<f1>" are single keys;
/// "<paste>" and "</paste>" are the start and end of a paste.
std::vector<Key> ParseKeys(std::string_view script);

/// Folds a-z to A-Z and returns the key's character when it is a single byte;
/// 0 for every key that has no one-byte character.
char UpperCase(const Key& key);

class Screen;

/// Where keys come from. The wait receives the screen as it stands, so a
/// terminal can show it exactly when the user is asked for a key.
class KeySource {
 public:
  virtual ~KeySource() = default;
  /// Blocks for the next key; throws InputEnded when none can come.
  virtual Key WaitKey(const Screen& screen) = 0;
  /// Shows the screen now without waiting, before work that takes a while
  /// (a print job handed over) so that the user sees what is going on.
  virtual void Present(const Screen& /*screen*/) {}
  /// Forgets keys typed but not yet read, so that a message stays until a key
  /// typed after it.
  virtual void DropPendingKeys() {}
};

/// Keys from a script, for tests and benchmarks; throws InputEnded when used up.
class ScriptKeys : public KeySource {
 public:
  explicit ScriptKeys(std::vector<Key> keys) : keys_(std::move(keys)) {}
  explicit ScriptKeys(std::string_view script) : keys_(ParseKeys(script)) {}
  Key WaitKey(const Screen& screen) override;
  void Add(std::string_view script);
  std::size_t Remaining() const { return keys_.size() - next_; }
  /// How many times a key was awaited (including a final one that found none).
  std::size_t Waits() const { return waits_; }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  std::size_t waits_ = 0;
};

}  // namespace korveda
