/*
 * Turns UTF-8 print text into the code page named by an environment variable, running iconv
 * through a fixed buffer until the text is used up and putting '?' where a character cannot be
 * converted.
 */
#include "console/code_page.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

#include "console/iconv_handle.h"
#include "console/utf8.h"

namespace korveda {

std::string PrintEncoding() {
  const char* value = std::getenv(kPrintEncodingVariable);
  return value ? value : "";
}

std::optional<std::string> ToCodePage(std::string_view utf8, const std::string& code_page) {
  if (code_page.empty() || strcasecmp(code_page.c_str(), "UTF-8") == 0 || strcasecmp(code_page.c_str(), "UTF8") == 0)
    return std::string(utf8);
  const IconvHandle converter(code_page, "UTF-8");
  if (!converter.ok()) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::string_view rest = utf8;
  while (!rest.empty()) {
    char* in = const_cast<char*>(rest.data());
    std::size_t in_left = rest.size();
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t result = iconv(converter.get(), &in, &in_left, &to, &to_left);
    // Saved before the append, which may allocate and so change errno.
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    rest.remove_prefix(rest.size() - in_left);
    // E2BIG only means the buffer is full: iconv has already moved past what it converted, so the
    // next round goes on with the rest.
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // A character the code page lacks, or bytes that are no character.
    out += '?';
    // Steps over the whole character, so that one the code page lacks gives one '?' and not one
    // for each of its bytes.
    rest.remove_prefix(utf8::CharLength(rest, 0));
  }
  // The closing shift sequence of a stateful code page.
  char* to = buffer;
  std::size_t to_left = sizeof buffer;
  iconv(converter.get(), nullptr, nullptr, &to, &to_left);
  out.append(buffer, static_cast<std::size_t>(to - buffer));
  return out;
}

}  // namespace korveda
