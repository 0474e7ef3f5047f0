// What the CSV and JSON imports share: a field checked against its width, the
// header's values, and the texts of their refusals.
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"
#include "cli/import.h"

namespace korveda::cli {

inline std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A text for a field of the given width: cut with --cut, refused when too long
// or when it holds what a line of a data file cannot (a line end, byte 26).
inline bool Fit(std::string& text, int width, bool cut, const std::string& where, std::string& error) {
  if (text.find_first_of("\r\n\x1a") != std::string::npos) {
    error = where + ": holds a line feed, a carriage return or byte 26, which a data file cannot hold";
    return false;
  }
  const std::size_t have = utf8::CharCount(text);
  if (have <= static_cast<std::size_t>(width)) return true;
  if (cut) {
    text = utf8::Take(text, static_cast<std::size_t>(width));
    return true;
  }
  error = where + ": " + std::to_string(have) + " characters where the field holds " + std::to_string(width) +
          " (--cut cuts it)";
  return false;
}

inline bool HeaderValues(const ImportSettings& settings, std::string reference, std::string description,
                         FileContents& contents, std::string& error) {
  if (settings.reference) reference = *settings.reference;
  if (settings.description) description = *settings.description;
  if (!Fit(reference, 4, settings.cut, "reference " + Quoted(reference), error)) return false;
  if (!Fit(description, 30, settings.cut, "description " + Quoted(description), error)) return false;
  contents.file_ref = reference;
  contents.description = description;
  return true;
}

inline std::string RowLimit(const AppProfile& profile) {
  return "more rows than the " + std::to_string(profile.capacity) + " the table holds";
}

}  // namespace korveda::cli
