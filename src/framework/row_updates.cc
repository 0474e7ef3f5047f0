// Row updates: the row prompt, field prompts, whole rows, deleting a row and
// changing the table's name.
#include "base/utf8.h"
#include "framework/application.h"

namespace korveda {

Action ChangeFieldAction(const FieldPrompt& prompt) {
  return [&prompt](Application& app) { app.ChangeField(prompt); };
}

void Application::AskRowNumber() { AskRowNumber(profile_.change_heading); }

void Application::AskRowNumber(std::string_view heading) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine(heading);
  table_.data().update_date = console().TodayDate();
  table_.MarkChanged();
  long number = 0;
  for (;;) {
    const std::string entry = Ask(console(), {"Row no", 3});
    std::string_view digits = entry;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    if (!ParseWholeNumber(digits, number)) number = 0;
    if (number >= 1 && number <= profile_.capacity) break;
    console().ClearWindow();
    console().WriteLine(heading);
  }
  current_row_ = static_cast<int>(number);
  table_.UseRow(current_row_);
  ShowUpdatedHeader();
  SetWindow(profile_.row_prompt_window);
}

void Application::AskField(const FieldPrompt& prompt) {
  const bool wraps = static_cast<int>(utf8::CharCount(prompt.prompt.Text())) > console().WindowWidth();
  console().MoveCursor(1, 1);
  console().ClearToLineEnd();
  const std::string entry = Ask(console(), prompt.prompt);
  if (prompt.store) {
    prompt.store(table_.row(current_row_), entry);
  } else if (prompt.text_field) {
    table_.EnterText(current_row_, *prompt.text_field, entry);
  }
  // The wrapped part of a long prompt goes with it.
  if (wraps) {
    console().MoveCursor(1, 2);
    console().ClearToLineEnd();
    console().MoveCursor(1, 3);
    console().ClearToLineEnd();
  }
}

void Application::ChangeField(const FieldPrompt& prompt) {
  AskRowNumber();
  // The field prompt goes on screen row 23, whichever window the row prompt left.
  SetWindow(kPromptArea);
  AskField(prompt);
}

void Application::EnterRow(const std::vector<FieldPrompt>& prompts) {
  AskRowNumber();
  for (const FieldPrompt& prompt : prompts) AskField(prompt);
}

void Application::DeleteRow() {
  AskRowNumber(profile_.delete_heading);
  table_.DeleteRow(current_row_);
}

void Application::ChangeName() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteText("Updating data... ");
  SetWindow(kNameWindow);
  console().ClearWindow();
  AskNames();
}

void Application::AskNames() {
  DataSet& data = table_.data();
  data.file_ref = Ask(console(), {"File ref", 4});
  // A data file starts with its reference, and a load skips byte-order marks
  // there: a reference that started with one would change at every load.
  constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
  while (data.file_ref.starts_with(kByteOrderMark)) data.file_ref.erase(0, kByteOrderMark.size());
  console().ClearWindow();
  data.description = Ask(console(), {"Description", 30});
  table_.MarkChanged();
  ShowUpdatedHeader();
  ShowFileRefHeader();
}

void Application::ChangeNameInMenuArea(std::string_view heading) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine(heading);
  AskNames();
}

}  // namespace korveda
