// A terminal in another character set than UTF-8: the set the user's locale
// names for it, the program's own text kept UTF-8 whatever the locale says,
// and the keys it sends converted to UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/iconv_handle.h"

namespace korveda {

// The character set the user's locale names for the terminal, when it is an
// installed one other than UTF-8; empty for UTF-8, for none (C, POSIX) and
// for a locale that is not installed.
std::string TerminalCharset();

// Keys from a terminal of another character set, as UTF-8 for the key
// decoder: a character split across reads waits for its other bytes, and a
// byte the set does not define is a '?'.
class KeysToUtf8 {
 public:
  explicit KeysToUtf8(const std::string& charset) {
    if (!charset.empty()) converter_ = std::make_unique<IconvHandle>("UTF-8", charset);
  }

  bool active() const { return converter_ && converter_->ok(); }

  std::string Convert(std::string_view bytes);

 private:
  std::unique_ptr<IconvHandle> converter_;
  std::string pending_;
};

// The terminal is shown as UTF-8, as the data is, whatever the locale says:
// the user's locale when it is UTF-8, else its UTF-8 form, else C.UTF-8.
// A terminal of another character set gets its text converted on the way.
void UseUtf8Characters();

}  // namespace korveda
