// The File menu: load, restore, the backup that follows a load, save, clear,
// and the save question on the way out.
#include "console/prompt.h"
#include "console/utf8.h"
#include "framework/application.h"
#include "framework/data_file.h"
#include "framework/io_result.h"

namespace korveda {

bool Application::IoResultMessage(int code) {
  console().WriteLine(IoResultText(code));
  std::string holder = std::move(lock_holder_);
  lock_holder_.clear();
  if (code != kAccessDenied || holder.empty()) return false;
  // As "Printer not ready" gives lp's reason: on the line below, cut to the window.
  console().WriteText(utf8::Take(holder, static_cast<std::size_t>(console().WindowWidth())));
  return true;
}

namespace {

// The key line one row lower, where a second line of the message took its place.
Area Below(Area area, bool moved) {
  if (moved) ++area.top;
  return area;
}

}  // namespace

void Application::ReadFromFile(std::string_view heading, std::string_view busy, std::string_view extension) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine(heading);
  data_.load_name = Ask(console(), {"Filename", 4});
  console().WriteText(busy);

  int code = kPathNotFound;
  FileContents contents;
  FileLock fresh;
  // One lock, named after the data file, covers the data file and its backup.
  const auto lock_name = DataFileName(data_.load_name, profile_.data_extension);
  if (const auto name = DataFileName(data_.load_name, extension); name && lock_name) {
    code = LockDataFile(*lock_name, fresh);
    if (code == kOk) code = LoadDataFile(files(), profile_, *name, contents);
  }
  const bool held = IoResultMessage(code);
  if (code == kOk) {
    TakeContents(std::move(contents));
    KeepLock(*lock_name, fresh);
    ShowFileRefHeader();
    ShowUpdatedHeader();
    if (profile_.show_panels) profile_.show_panels(console(), data_);
  }
  SetWindow(Below(kLoadKeyLine, held));
  PressAnyKey();
  if (code == kOk) OfferBackup();
  data_.top_row = profile_.first_top_row;
}

void Application::TakeContents(FileContents&& contents) {
  data_.file_ref = contents.file_ref;
  data_.row_count = contents.row_count;
  for (int r = 1; r <= contents.row_count; ++r)
    data_.rows[static_cast<std::size_t>(r)] = std::move(contents.rows[static_cast<std::size_t>(r - 1)]);
  data_.description = contents.description;
  data_.update_date = contents.date;
  data_.extra = std::move(contents.extra);
  data_.unsaved = false;
}

void Application::LoadData() { ReadFromFile("Load data", "Loading data... ", profile_.data_extension); }

void Application::RestoreData() { ReadFromFile("Restore data", "Restoring data... ", profile_.backup_extension); }

void Application::OfferBackup() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteText(profile_.backup_question);
  if (UpperCase(console().ReadKeyStroke()) == 'N') return;
  console().WriteLine();
  data_.backup_made = true;
  console().WriteText("Backing up data... ");
  int code = kPathNotFound;
  if (const auto from = DataFileName(data_.load_name, profile_.data_extension)) {
    FileLock fresh;
    code = LockDataFile(*from, fresh);
    if (code == kOk) code = MoveToBackup(files(), profile_, data_.load_name);
    if (code == kOk) KeepLock(*from, fresh);
  }
  // From here the table lives only in memory until it is saved.
  if (code == kOk) data_.unsaved = true;
  const bool held = IoResultMessage(code);
  SetWindow(Below(kPromptArea, held));
  PressAnyKey();
}

bool Application::SaveData() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine("Save data");
  console().WriteText("Saving data... ");
  int code = kPathNotFound;
  if (const auto name = DataFileName(data_.file_ref, profile_.data_extension)) {
    FileLock fresh;
    code = LockDataFile(*name, fresh);
    if (code == kOk) code = files().WriteFile(*name, WriteDataFile(profile_, data_));
    if (code == kOk) KeepLock(*name, fresh);
  }
  // Saved is saved even if the input ends at the pause that follows.
  if (code == kOk) data_.unsaved = false;
  const bool held = IoResultMessage(code);
  SetWindow(Below(kPromptArea, held));
  PressAnyKey();
  data_.backup_made = false;
  return code == kOk;
}

Application::SaveOutcome Application::SaveStep(std::string_view question) {
  if (!data_.backup_made) {
    console().WriteText(question);
    if (UpperCase(console().ReadKeyStroke()) == 'N') return SaveOutcome::Declined;
    console().WriteLine();
  }
  return SaveData() ? SaveOutcome::Saved : SaveOutcome::Failed;
}

const Menu Application::kFileMenu{"FILE MENU",
                                  {"L)oad      R)estore", "S)ave      M)enu", "C)lear"},
                                  {{'L', [](Application& a) { a.LoadData(); }},
                                   {'R', [](Application& a) { a.RestoreData(); }},
                                   {'S', [](Application& a) { a.SaveData(); }},
                                   {'C', [](Application& a) { a.NewData(); }},
                                   {'M', [](Application& a) { a.GoToFirstPage(); }}}};

void Application::NewData() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine("New data");
  // A save that failed keeps the table: clearing it now would lose the work.
  if (SaveStep(profile_.clear_question) == SaveOutcome::Failed) return;
  ClearDataSet();
  ShowFileRefHeader();
  if (profile_.show_panels) profile_.show_panels(console(), data_);
}

void Application::QuitApplication() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine("Finished...");
  // A save that failed keeps the application open with its data.
  if (SaveStep(profile_.quit_question) == SaveOutcome::Failed) return;
  console().WriteLine();
  console().WriteLine("Function completed");
  console().WriteLine("Thank you!");
  data_.running = false;
}

}  // namespace korveda
