// The frame around the page: the title and file reference headers, the help
// page, and the empty table they start from.
#include "framework/application.h"
#include "table/texts.h"

namespace korveda {

void Application::ClearDataSet() {
  table_.Clear(console().TodayDate());
  top_row_ = profile_.first_top_row;
  view_ = {};
  if (profile_.make_state) state_ = profile_.make_state();
  // A cleared table belongs to no file: another copy may have it now.
  store_.Forget();
  ShowTitleHeader();
}

void Application::ShowPanels() {
  if (profile_.show_panels) profile_.show_panels(console(), table_.data());
}

void Application::ShowTitleHeader() {
  SetWindow(kTitleArea);
  console().ClearWindow();
  console().BrightText();
  console().WriteLine(profile_.title);
  console().NormalText();
}

void Application::ShowUpdatedHeader() {
  SetWindow(kTitleArea);
  console().ClearWindow();
  console().BrightText();
  console().WriteText(table_.data().description);
  console().WriteText("    Updated... ");
  console().WriteText(DateText(table_.data().update_date));
  console().WriteLine();
  console().NormalText();
}

void Application::ShowFileRefHeader() {
  SetWindow(kFileRefArea);
  console().ClearWindow();
  console().BrightText();
  console().WriteText("      FILE REF: ");
  console().NormalText();
  console().WriteText(table_.data().file_ref, 4);
}

void Application::ShowHelpPage() {
  SetWindow(kFullScreen);
  console().ClearWindow();
  SetWindow(kHelpArea);
  console().BrightText();
  console().WriteLine(profile_.title);
  console().NormalText();
  console().WriteLine();
  for (std::string_view line : profile_.help_lines) console().WriteLine(line);
  console().WriteLine();
  console().WriteLine();
  console().WriteText("Press any key to continue...");
  console().ReadKeyStroke();
  SetWindow(kBelowHeaders);
  console().ClearWindow();
}

}  // namespace korveda
