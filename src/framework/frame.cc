// The frame around the page: the title and file reference headers, the help
// page, and the empty table they start from.
#include "framework/application.h"
#include "framework/texts.h"

namespace korveda {

void Application::ClearDataSet() {
  data_.file_ref = "None";
  data_.description.clear();
  data_.update_date = console().TodayDate();
  data_.row_count = 1;
  const Row placeholder = PlaceholderRow(profile_);
  for (Row& row : data_.rows) row = placeholder;
  data_.backup_made = false;
  data_.top_row = profile_.first_top_row;
  data_.extra.assign(static_cast<std::size_t>(profile_.extra.count), std::string(profile_.extra.placeholder));
  data_.unsaved = false;
  // A cleared table belongs to no file: another copy may have it now.
  lock_.Release();
  if (profile_.make_state) data_.state = profile_.make_state();
  ShowTitleHeader();
  data_.running = true;
}

void Application::InitHeadings() { data_.headings.assign(profile_.headings.begin(), profile_.headings.end()); }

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
  console().WriteText(data_.description);
  console().WriteText("    Updated... ");
  console().WriteText(DateText(data_.update_date));
  console().WriteLine();
  console().NormalText();
}

void Application::ShowFileRefHeader() {
  SetWindow(kFileRefArea);
  console().ClearWindow();
  console().BrightText();
  console().WriteText("      FILE REF: ");
  console().NormalText();
  console().WriteText(data_.file_ref, 4);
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
