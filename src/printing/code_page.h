// Print jobs in the code page of an old printer: a dot-matrix printer on a
// raw queue reads one byte a character, in its own code page, not UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korveda {

/// The environment variable that names the code page of every print job.
inline constexpr const char* kPrintEncodingVariable = "KORVEDA_PRINT_ENCODING";

/// The code page the environment asks for; empty when unset or empty (the
/// bytes stay UTF-8).
std::string PrintEncoding();

/// The UTF-8 text in the code page named (any single-byte page iconv knows
/// whose first 128 bytes are ASCII: CP437, CP850, ISO-8859-1 ...). ASCII
/// goes out as it is; a character the code page lacks, one whose byte there
/// is a control, or a byte that is no UTF-8, as '?'. "UTF-8" and an empty
/// name keep the text as it is. Nothing for any other name: one iconv knows
/// not, one with "//" options, a page of more bytes a character (UTF-16,
/// UTF-32) or not ASCII-compatible (EBCDIC).
std::optional<std::string> ToCodePage(std::string_view utf8, const std::string& code_page);

}  // namespace korveda
