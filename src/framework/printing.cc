// Printing: the print menu, the page header, the table's lines and the hand-over
// of the job to the printer.
#include "console/utf8.h"
#include "framework/application.h"
#include "framework/texts.h"

namespace korveda {

void Application::PrintLine(std::string_view text) {
  printer().Send(text);
  printer().Send("\r\n");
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

void Application::PrintClosingFormFeed() { printer().Send("\f"); }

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

void Application::PrintContents(FileContents&& contents) {
  InitHeadings();
  ClearDataSet();
  TakeContents(std::move(contents));
  PrintChoice();
}

void Application::PrintChoice() {
  if (RunMenu(PrintMenu(profile_)) != 'M' && profile_.print_end) profile_.print_end(*this);
  FinishPrintJob();
}

void Application::FinishPrintJob() {
  const PrintJob job = PrintJobDescription();
  condensed_print_ = false;
  if (!printer().HasJob()) return;
  // A slow spooler must not leave the user without a sign of work.
  console().Present();
  const PrintOutcome outcome = printer().EndJob(job);
  if (outcome.printed) return;
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine("Printer not ready");
  console().WriteText(utf8::Take(outcome.reason, static_cast<std::size_t>(console().WindowWidth())));
  SetWindow(kPromptArea);
  PressAnyKey();
}

}  // namespace korveda
