#include "table/print_out.h"

#include <algorithm>
#include <optional>

#include "base/utf8.h"
#include "printing/code_page.h"
#include "table/texts.h"

namespace korveda {

namespace {

// What goes on paper of a print-out's bytes. One that holds nothing but form
// feeds and line ends would only waste sheets, and is not sent at all; a
// form feed (and its line end) in front would waste the first sheet, and is
// left out: the paper stands at the top of a sheet already.
std::string PaperBytes(std::string bytes) {
  if (bytes.find_first_not_of("\f\r\n") == std::string::npos) return {};
  std::size_t start = 0;
  while (bytes[start] == '\f') {
    ++start;
    if (bytes.compare(start, 2, "\r\n") == 0) start += 2;
  }
  bytes.erase(0, start);
  return bytes;
}

// Whether the character of `length` bytes at text[pos] is a control: C0,
// DEL, C1 as UTF-8, or a stray byte that an 8-bit printer reads as C1.
bool IsControlAt(std::string_view text, std::size_t pos, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x20 || lead == 0x7F) return true;
  if (length == 1) return lead >= 0x80 && lead < 0xA0;
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0;
}

}  // namespace

void PrintOut::Line(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = utf8::CharLength(text, pos);
    bytes_ += IsControlAt(text, pos, length) ? std::string_view("?") : text.substr(pos, length);
    pos += length;
  }
  bytes_ += "\r\n";
}

void PrintOut::CodeLine(std::string_view codes) {
  bytes_ += codes;
  bytes_ += "\r\n";
}

void PrintOut::ClosingFormFeed() {
  if (bytes_.size() >= 2 && bytes_.compare(bytes_.size() - 2, 2, "\r\n") == 0) bytes_.pop_back();
  bytes_ += '\f';
}

std::string PrintFileLine(const TableSchema& profile, std::string_view file_ref, std::string_view description,
                          const Date& updated) {
  return std::string(profile.print_ref_label) + RightAligned(file_ref, 4) + "    " + std::string(description) + "    " +
         std::string(profile.print_updated_label) + DateText(updated);
}

void PrintOut::Header(const Table& table) {
  const TableSchema& profile = table.profile();
  const DataSet& data = table.data();
  Line(profile.title);
  Line();
  Line(PrintFileLine(profile, data.file_ref, data.description, data.update_date));
  Line();
  Line();
  std::string headings = "    ";
  const std::size_t count =
      profile.column_headings > 0 ? static_cast<std::size_t>(profile.column_headings) : data.headings.size();
  for (std::size_t i = 0; i < count && i < data.headings.size(); ++i) headings += data.headings[i];
  Line(headings);
  Line();
}

void PrintRows(PrintOut& out, const Table& table, CellView view) {
  out.Header(table);
  for (int n = 1;; ++n) {
    out.Line(Table::RowNumber(n) + table.RowText(n, view));
    const bool last = n + 1 > table.data().row_count;
    // A full page gets the next one's header only where something follows
    // (the next row, or the profile's closing lines): a header alone before
    // the closing form feed would take a sheet of its own.
    if (n % kPrintPageRows == 0 && (!last || table.profile().print_end)) {
      out.PageBreak();
      out.Header(table);
    }
    if (last) break;
  }
}

void PadPrinted(Table& table, PrintChoice choice, CellView view) {
  if (choice == PrintChoice::ClosingLinesOnly) return;
  const TableSchema& profile = table.profile();
  // Row 1 is printed also when the table has none.
  const int last_row = std::max(1, std::min(table.data().row_count, profile.capacity));
  for (int r = 1; r <= last_row; ++r) {
    if (choice == PrintChoice::FullGrid) {
      table.PadRow(r, 1, profile.cell_count);
    } else {
      table.PadShown(r, view);
    }
  }
}

PrintOut MakePrintOut(const Table& table, PrintChoice choice, CellView view) {
  const TableSchema& profile = table.profile();
  PrintOut out;
  if (choice != PrintChoice::ClosingLinesOnly) {
    if (profile.print_rows) {
      profile.print_rows(out, table, choice, view);
    } else {
      PrintRows(out, table, view);
    }
  }
  if (profile.print_end) {
    profile.print_end(out, table);
  } else {
    out.ClosingFormFeed();
  }
  return out;
}

PrintJob PrintJobFor(const Table& table, bool condensed) {
  std::string_view reference = table.data().file_ref;
  while (!reference.empty() && reference.front() == ' ') reference.remove_prefix(1);
  while (!reference.empty() && reference.back() == ' ') reference.remove_suffix(1);
  std::string title = "KORVEDA " + std::string(table.profile().title);
  if (!reference.empty()) title += " " + std::string(reference);
  return {title, condensed};
}

PrintOutcome SendPrintOut(Printer& printer, const PrintOut& out, const Table& table,
                          const std::function<void()>& before_sending) {
  const std::string bytes = PaperBytes(out.bytes());
  if (bytes.empty()) return {};
  const std::string encoding = PrintEncoding();
  const std::optional<std::string> coded = ToCodePage(bytes, encoding);
  if (!coded) return {false, std::string(kPrintEncodingVariable) + " names no code page known here: " + encoding};
  if (before_sending) before_sending();
  printer.Send(*coded);
  return printer.EndJob(PrintJobFor(table, out.condensed()));
}

}  // namespace korveda
