#include "console/code_page.h"

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace korveda {

namespace {

class Converter {
 public:
  explicit Converter(const std::string& to) : cd_(iconv_open(to.c_str(), "UTF-8")) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// How many bytes the character at the start of `text` takes: its UTF-8
// length when its bytes are sound, else 1.
std::size_t CharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  if (lead >= 0xc2 && lead <= 0xdf) length = 2;
  if (lead >= 0xe0 && lead <= 0xef) length = 3;
  if (lead >= 0xf0 && lead <= 0xf4) length = 4;
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 1;
  return length;
}

}  // namespace

std::string PrintEncoding() {
  const char* value = std::getenv(kPrintEncodingVariable);
  return value ? value : "";
}

std::optional<std::string> ToCodePage(std::string_view utf8, const std::string& code_page) {
  if (code_page.empty() || strcasecmp(code_page.c_str(), "UTF-8") == 0 || strcasecmp(code_page.c_str(), "UTF8") == 0)
    return std::string(utf8);
  Converter converter(code_page);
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
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    rest.remove_prefix(rest.size() - in_left);
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // A character the code page lacks, or bytes that are no character.
    out += '?';
    rest.remove_prefix(CharacterLength(rest));
  }
  // The closing shift sequence of a stateful code page.
  char* to = buffer;
  std::size_t to_left = sizeof buffer;
  iconv(converter.get(), nullptr, nullptr, &to, &to_left);
  out.append(buffer, static_cast<std::size_t>(to - buffer));
  return out;
}

}  // namespace korveda
