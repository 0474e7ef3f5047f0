#include "printing/code_page.h"

#include <strings.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "base/iconv_handle.h"
#include "base/utf8.h"

namespace korveda {

namespace {

// One conversion of `in` with a fresh shift state: the bytes out, or nothing
// where iconv took it not whole (a character the page lacks, bytes that are
// no character, or the start of a longer one).
std::optional<std::string> ConvertWhole(const IconvHandle& converter, std::string_view in) {
  converter.Reset();
  char buffer[1024];
  char* from = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char* to = buffer;
  std::size_t room = sizeof buffer;
  if (iconv(converter.get(), &from, &left, &to, &room) == static_cast<std::size_t>(-1) || left != 0)
    return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(to - buffer));
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// A page a print job may be in: one byte a character, the ASCII bytes as
// ASCII. The print-out's own bytes (line ends, form feeds, the condensed
// print codes) then go out as they are, and nothing else of the page can
// start a control sequence. Names with iconv's "//" options are none: they
// change what a character the page lacks becomes.
class SingleBytePage {
 public:
  explicit SingleBytePage(const std::string& name) : to_page_(name, "UTF-8"), from_page_("UTF-8", name) {
    ok_ = name.find('/') == std::string::npos && to_page_.ok() && from_page_.ok() && Learn();
  }
  bool ok() const { return ok_; }

  /// The character (one, as UTF-8) on the page, '?' where it has none or its
  /// byte is a control: a field's character never drives the printer.
  char Byte(std::string_view one_char) const {
    const std::optional<std::string> coded = ConvertWhole(to_page_, one_char);
    if (!coded || coded->size() != 1) return '?';
    const auto byte = static_cast<unsigned char>((*coded)[0]);
    return control_[byte] ? '?' : static_cast<char>(byte);
  }

 private:
  bool Learn() {
    std::string ascii;
    for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
    if (ConvertWhole(to_page_, ascii) != ascii) return false;
    for (int b = 0; b < 0x100; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::optional<std::string> decoded = ConvertWhole(from_page_, byte);
      if (b < 0x80 && decoded != byte) return false;
      if (!decoded) {
        // A byte that only starts a character: a page of more than one byte.
        if (errno == EINVAL) return false;
        control_[static_cast<std::size_t>(b)] = true;
        continue;
      }
      if (decoded->empty() || !utf8::HasLength(*decoded, 1)) return false;
      control_[static_cast<std::size_t>(b)] = IsControl(utf8::Decode(*decoded));
    }
    return true;
  }

  IconvHandle to_page_;
  IconvHandle from_page_;
  std::array<bool, 256> control_{};
  bool ok_ = false;
};

}  // namespace

std::string PrintEncoding() {
  const char* value = std::getenv(kPrintEncodingVariable);
  return value ? value : "";
}

std::optional<std::string> ToCodePage(std::string_view utf8, const std::string& code_page) {
  if (code_page.empty() || strcasecmp(code_page.c_str(), "UTF-8") == 0 || strcasecmp(code_page.c_str(), "UTF8") == 0)
    return std::string(utf8);
  const SingleBytePage page(code_page);
  if (!page.ok()) return std::nullopt;
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t ascii = utf8::AsciiPrefix(utf8.data() + pos, utf8.size() - pos);
    out.append(utf8, pos, ascii);
    pos += ascii;
    if (pos == utf8.size()) break;
    const std::size_t length = utf8::CharLength(utf8, pos);
    out += page.Byte(utf8.substr(pos, length));
    pos += length;
  }
  return out;
}

}  // namespace korveda
