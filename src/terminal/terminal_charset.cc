/*
 * Handles terminals whose locale is not UTF-8, on the reading and the setup side. TerminalCharset
 * reads the locale's character set and leaves LC_CTYPE at "C", so calling it after
 * UseUtf8Characters would undo the locale chosen there. Convert turns key bytes into UTF-8 and
 * keeps an unfinished character in pending_ between calls.
 */
#include "terminal/terminal_charset.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace korveda {

std::string TerminalCharset() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return {};
  const char* codeset = nl_langinfo(CODESET);
  // Copied before the next setlocale, which may overwrite the string nl_langinfo returned.
  std::string name = codeset ? codeset : "";
  std::setlocale(LC_CTYPE, "C");
  if (name.empty() || name == "UTF-8" || name == "utf8" || name == "ANSI_X3.4-1968") return {};
  return name;
}

// Call only while active() is true: converter_ is dereferenced unchecked.
std::string KeysToUtf8::Convert(std::string_view bytes) {
  pending_.append(bytes);
  std::string out;
  char buffer[4096];
  char* from = pending_.data();
  std::size_t left = pending_.size();
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = iconv(converter_->get(), &from, &left, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (done != static_cast<std::size_t>(-1)) continue;
    // The output buffer was full; its bytes are already in out, so the loop goes on from where
    // iconv stopped.
    if (errno == E2BIG) continue;
    if (errno == EINVAL && left < 8) break;  // the rest of a character is still to come
    out += '?';
    ++from;
    --left;
    converter_->Reset();
  }
  // Drops what was consumed: of 3 bytes with 1 left, the first 2 go.
  pending_.erase(0, pending_.size() - left);
  return out;
}

void UseUtf8Characters() {
  std::setlocale(LC_ALL, "");
  // Only the character set comes from the user's locale: number formatting stays plain.
  std::setlocale(LC_NUMERIC, "C");
  auto is_utf8 = [] {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  };
  if (is_utf8()) return;
  std::vector<std::string> candidates;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name = value;
    // "de_DE.ISO-8859-1" is cut to "de_DE" and tried as "de_DE.UTF-8".
    name = name.substr(0, name.find_first_of(".@"));
    if (name != "C" && name != "POSIX") candidates.push_back(name + ".UTF-8");
    // The first variable with a value decides, even when it is C or POSIX and adds no candidate.
    break;
  }
  candidates.insert(candidates.end(), {"C.UTF-8", "C.utf8", "en_US.UTF-8"});
  for (const std::string& name : candidates)
    if (std::setlocale(LC_CTYPE, name.c_str()) && is_utf8()) return;
}

}  // namespace korveda
