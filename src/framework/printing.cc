// Printing: the print menu, the page header, the table's lines and the hand-over
// of the job to the printer.
#include <algorithm>
#include <optional>
#include <vector>

#include "console/code_page.h"
#include "console/utf8.h"
#include "framework/application.h"
#include "framework/texts.h"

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

// The reason on at most `count` lines of `width` characters, broken between
// words; a reason longer than that ends at a word with "...".
std::vector<std::string> ReasonLines(std::string_view reason, std::size_t width, std::size_t count) {
  auto trim = [](std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  };
  // The longest start of `text` that fits `room` characters and ends before a blank, or the
  // first `room` characters of a word longer than that.
  auto fitting = [](std::string_view text, std::size_t room) {
    const std::string next = utf8::Take(text, room + 1);
    if (utf8::CharCount(next) <= room) return next;
    const std::size_t blank = next.rfind(' ');
    if (blank == std::string::npos || blank == 0) return utf8::Take(text, room);
    std::string_view line(next.data(), blank);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return std::string(line);
  };
  std::vector<std::string> lines;
  std::string_view rest = reason;
  trim(rest);
  while (!rest.empty() && lines.size() < count) {
    if (lines.size() + 1 == count && utf8::CharCount(rest) > width) {
      lines.push_back(fitting(rest, width - 3) + "...");
      break;
    }
    const std::string line = fitting(rest, width);
    lines.push_back(line);
    rest.remove_prefix(line.size());
    trim(rest);
  }
  return lines;
}

}  // namespace

void Application::PrintLine(std::string_view text) {
  print_bytes_ += text;
  print_bytes_ += "\r\n";
}

void Application::PrintHeader() {
  PrintLine(profile_.title);
  PrintLine();
  PrintLine(std::string(profile_.print_ref_label) + RightAligned(data_.file_ref, 4) + "    " + data_.description +
            "    " + std::string(profile_.print_updated_label) + DateText(data_.update_date));
  PrintLine();
  PrintLine();
  std::string headings = "    ";
  const std::size_t count =
      profile_.column_headings > 0 ? static_cast<std::size_t>(profile_.column_headings) : data_.headings.size();
  for (std::size_t i = 0; i < count && i < data_.headings.size(); ++i) headings += data_.headings[i];
  PrintLine(headings);
  PrintLine();
}

void Application::PrintTable(bool closing_form_feed) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteText("Printing data... ");
  PrintHeader();
  constexpr int kPrintPageRows = 50;
  for (int n = 1;; ++n) {
    PadRow(n);
    PrintLine(RowNumber(n) + RowText(n));
    if (n % kPrintPageRows == 0) {
      PrintLine("\f");
      PrintHeader();
    }
    if (n + 1 > data_.row_count) break;
  }
  if (closing_form_feed) PrintClosingFormFeed();
}

void Application::PrintClosingFormFeed() { print_bytes_ += '\f'; }

const Menu Application::kPrintMenu{
    "PRINT MENU",
    {"T)his", "M)enu"},
    {{'T', [](Application& a) { a.PrintTable(); }}, {'M', [](Application& a) { a.GoToFirstPage(); }}}};

const Menu& PrintMenu(const AppProfile& profile) {
  return profile.print_menu ? *profile.print_menu : Application::kPrintMenu;
}

PrintJob Application::PrintJobDescription() const {
  std::string_view reference = data_.file_ref;
  while (!reference.empty() && reference.front() == ' ') reference.remove_prefix(1);
  while (!reference.empty() && reference.back() == ' ') reference.remove_suffix(1);
  std::string title = "KORVEDA " + std::string(profile_.title);
  if (!reference.empty()) title += " " + std::string(reference);
  return {title, condensed_print_};
}

PrintOutcome Application::PrintContents(FileContents&& contents) {
  InitHeadings();
  ClearDataSet();
  TakeContents(std::move(contents));
  RunPrintMenu();
  return HandOverPrintJob();
}

void Application::PrintChoice() {
  RunPrintMenu();
  FinishPrintJob();
}

void Application::RunPrintMenu() {
  if (RunMenu(PrintMenu(profile_)) != 'M' && profile_.print_end) profile_.print_end(*this);
}

PrintOutcome Application::HandOverPrintJob() {
  const PrintJob job = PrintJobDescription();
  condensed_print_ = false;
  std::string bytes = PaperBytes(std::move(print_bytes_));
  print_bytes_.clear();
  if (bytes.empty()) return {};
  const std::string encoding = PrintEncoding();
  std::optional<std::string> coded = ToCodePage(bytes, encoding);
  if (!coded) return {false, std::string(kPrintEncodingVariable) + " names no code page known here: " + encoding};
  // A slow spooler must not leave the user without a sign of work.
  console().Present();
  printer().Send(*coded);
  return printer().EndJob(job);
}

void Application::FinishPrintJob() {
  const PrintOutcome outcome = HandOverPrintJob();
  if (outcome.printed) return;
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteText("Printer not ready");
  const std::size_t width = static_cast<std::size_t>(console().WindowWidth());
  const std::vector<std::string> lines = ReasonLines(outcome.reason, width, 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    console().MoveCursor(1, static_cast<int>(i) + 2);
    console().WriteText(lines[i]);
  }
  // Keys typed while the spooler was waited for were meant for the menus
  // after a print; the first would take the message away unread.
  console().DropPendingKeys();
  const int pause_row = kMenuArea.top + 1 + static_cast<int>(std::max<std::size_t>(lines.size(), 1));
  SetWindow({kMenuArea.left, pause_row, kMenuArea.right, kMenuArea.bottom});
  PressAnyKey();
}

}  // namespace korveda
