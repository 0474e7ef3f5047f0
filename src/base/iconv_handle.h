// One open iconv conversion, closed with its owner: the print jobs' code
// page, the keys and the screen of a terminal in another character set.
#pragma once

#include <iconv.h>

#include <string>
#include <utility>

namespace korveda {

class IconvHandle {
 public:
  /// A conversion from the character set `from` to `to`; ok() is false
  /// where iconv knows either of them not.
  IconvHandle(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~IconvHandle() {
    if (ok()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }
  /// Back to the initial shift state.
  void Reset() const { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

}  // namespace korveda
