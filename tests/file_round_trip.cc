/*
 * Holds the data-file reader and writer against each other for one profile and one run of bytes.
 * CheckRoundTrip reads the bytes whole and through Pieces, in the loading and in the strict way,
 * checks accepted contents with Limits, then writes them out and reads them back. The first thing
 * that fails ends the check and comes back as text, so a later step may lean on what the earlier
 * ones established.
 */
#include "file_round_trip.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "text.h"

namespace korveda::fuzz {

namespace {

// Widths count characters, not bytes, so a two-byte letter takes one column. The width must not be
// negative: the cast would turn it into a huge limit.
bool Within(std::string_view text, int width) { return utf8::CharCount(text) <= static_cast<std::size_t>(width); }

std::string Limits(const AppProfile& profile, const FileContents& c) {
  if (!Within(c.file_ref, 4)) return "reference longer than 4 characters";
  if (!Within(c.description, 30)) return "description longer than 30 characters";
  if (c.row_count < 0 || c.row_count > profile.capacity) return "row count outside the table";
  // A negative count was turned away just above, so the cast cannot wrap here.
  if (c.rows.size() != static_cast<std::size_t>(c.row_count)) return "row count and rows differ";
  for (const Row& row : c.rows) {
    if (row.text.size() != profile.text_widths.size()) return "wrong number of text fields";
    for (std::size_t f = 0; f < row.text.size(); ++f)
      if (!Within(row.text[f], profile.text_widths[f])) return "text field wider than its width";
    if (row.amount.size() != static_cast<std::size_t>(profile.amount_count)) return "wrong number of amounts";
    for (const double amount : row.amount)
      if (!std::isfinite(amount)) return "an amount that is no finite number";
    if (row.grid.size() != static_cast<std::size_t>(profile.cell_count)) return "wrong number of cells";
    for (const std::string& cell : row.grid)
      if (!Within(cell, 2)) return "grid cell wider than 2";
  }
  if (c.key_texts.size() != static_cast<std::size_t>(profile.key_texts.count)) return "wrong number of key texts";
  for (const std::string& text : c.key_texts)
    if (!Within(text, profile.key_texts.width)) return "key text wider than its width";
  for (const int v : {c.date.day, c.date.month, c.date.year})
    if (v < 0 || v > 65535) return "date number outside 0 to 65535";
  return {};
}

}  // namespace

// With piece_ 0 the turn runs 1, 2, up to 7 and then 1 again. Given 20 bytes and a large buffer,
// the calls return 1, 2, 3, 4, 5 and the last 5, then 0, which marks the end.
std::size_t Pieces::Next(char* buffer, std::size_t size) {
  turn_ = turn_ % 7 + 1;
  const std::size_t n = std::min({size, piece_ == 0 ? turn_ : piece_, bytes_.size()});
  bytes_.copy(buffer, n);
  bytes_.remove_prefix(n);
  return n;
}

std::string CheckRoundTrip(const AppProfile& profile, std::string_view bytes) {
  FileContents first;
  const bool accepted = ReadDataFile(profile, bytes, first);
  // The bytes a few at a time, as a file on disk may come, read the same.
  Pieces pieces(bytes, 0);
  FileContents trickled;
  if (ReadDataFile(profile, pieces, trickled) != accepted) return "the same bytes in pieces are taken otherwise";
  // A command's strict reading: the same in any pieces, and what it accepts a load takes the same.
  FileContents strict;
  const std::string problem = DataFileProblem(profile, bytes, ReadMode::Strict, strict);
  Pieces strict_pieces(bytes, 0);
  FileContents strict_trickled;
  if (DataFileProblem(profile, strict_pieces, ReadMode::Strict, strict_trickled) != problem)
    return "the same bytes in pieces are checked otherwise";
  // This holds one way only: a load may accept bytes that the strict reading refuses, but not the
  // other way round.
  if (problem.empty() && (!accepted || !(strict == first))) return "a file a command accepts loads otherwise";
  // Refused bytes pass once all readings agree on refusing them; their contents are not compared.
  if (!accepted) return {};
  if (!(trickled == first)) return "the same bytes in pieces read otherwise";
  if (std::string limits = Limits(profile, first); !limits.empty()) return "accepted file: " + limits;

  const std::string written = WriteDataFile(profile, ToDataSet(profile, first));
  FileContents second;
  if (!ReadDataFile(profile, written, second)) return "the program's own file of an accepted file is refused";
  if (second.file_ref != testing::RightAligned(first.file_ref, 4)) return "reference changed";
  // The loop below indexes the second rows by the first ones, so the counts have to agree before
  // it starts.
  if (second.row_count != first.row_count) return "row count changed";
  for (std::size_t r = 0; r < first.rows.size(); ++r) {
    const Row& a = first.rows[r];
    const Row& b = second.rows[r];
    if (a.text != b.text) return "text field changed in row " + std::to_string(r + 1);
    if (a.grid != b.grid) return "grid cell changed in row " + std::to_string(r + 1);
    // std::round takes halves away from zero, so 2.5 must come back as 3 and -2.5 as -3. Limits
    // has ruled out NaN, which would differ even from itself.
    for (std::size_t i = 0; i < a.amount.size(); ++i)
      if (b.amount[i] != std::round(a.amount[i])) return "amount changed in row " + std::to_string(r + 1);
  }
  if (second.description != first.description) return "description changed";
  if (!(second.date == first.date)) return "date changed";
  if (second.key_texts != first.key_texts) return "key text changed";
  // Saved and loaded once, a table is what the file can hold ("-0" comes back
  // as a zero that is written "0"): from there on a save gives the same bytes.
  const std::string rewritten = WriteDataFile(profile, ToDataSet(profile, second));
  FileContents third;
  if (!ReadDataFile(profile, rewritten, third)) return "the program's own file of a loaded file is refused";
  if (WriteDataFile(profile, ToDataSet(profile, third)) != rewritten) return "a third write gives other bytes";
  return {};
}

}  // namespace korveda::fuzz
