// What every data-file reader must give, checked on any bytes: it takes the
// bytes the same whether they come at once or a few at a time, a file it
// accepts holds contents within the profile's limits, and those contents
// written back by the program read back the same (the reference right-aligned
// in 4 columns, amounts rounded to whole numbers as the file writes them),
// and once saved and loaded, a table saves to the same bytes every time.
#pragma once

#include <string>
#include <string_view>

#include "framework/profile.h"
#include "table/data_file.h"

namespace korveda::fuzz {

/// Hands bytes over a few at a time, as a file on disk may come: `piece`
/// bytes each time (fewer where asked for fewer), or with `piece` 0 pieces
/// of 1 to 7 bytes in turn.
class Pieces : public ByteSource {
 public:
  Pieces(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  std::size_t Next(char* buffer, std::size_t size) override;

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t turn_ = 0;
};

/// Empty when the bytes are refused or everything holds; otherwise what failed.
std::string CheckRoundTrip(const AppProfile& profile, std::string_view bytes);

}  // namespace korveda::fuzz
