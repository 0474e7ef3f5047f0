// The File menu's screens: load, restore, the backup that follows a load,
// save, clear, and the save question on the way out. The files themselves
// are the TableStore's.
#include "base/utf8.h"
#include "console/prompt.h"
#include "files/io_result.h"
#include "framework/application.h"

namespace korveda {

bool Application::IoResultMessage(ResultCode code) {
  console().WriteLine(IoResultText(code));
  const std::string holder = store_.TakeLockHolder();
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

void Application::ReadFromFile(std::string_view heading, std::string_view busy, TableStore::Which which) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine(heading);
  load_name_ = Ask(console(), {"Filename", 4});
  console().WriteText(busy);
  const ResultCode code = store_.Load(table_, load_name_, which);
  const bool held = IoResultMessage(code);
  if (code == kOk) {
    ShowFileRefHeader();
    ShowUpdatedHeader();
    ShowPanels();
  }
  SetWindow(Below(kLoadKeyLine, held));
  PressAnyKey();
  if (code == kOk) OfferBackup();
  GoToFirstPage();
}

void Application::LoadData() { ReadFromFile("Load data", "Loading data... ", TableStore::Which::DataFile); }

void Application::RestoreData() { ReadFromFile("Restore data", "Restoring data... ", TableStore::Which::Backup); }

void Application::OfferBackup() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteText(profile_.backup_question);
  if (UpperCase(console().ReadKeyStroke()) == 'N') return;
  console().WriteLine();
  table_.data().backup_made = true;
  console().WriteText("Backing up data... ");
  const bool held = IoResultMessage(store_.Backup(table_, load_name_));
  SetWindow(Below(kPromptArea, held));
  PressAnyKey();
}

bool Application::SaveData() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine("Save data");
  const Result<TableStore::Overwrite> prepared = store_.PrepareSave(table_);
  const TableStore::Overwrite overwrite = *prepared;
  ResultCode code = prepared.code();
  // Declined, the save fails: nothing is written, and C)lear or Q)uit keep the table.
  if (code == kOk && overwrite != TableStore::Overwrite::Free &&
      !OverwriteConfirmed(overwrite == TableStore::Overwrite::ChangedOnDisk ? "File changed on disk; overwrite (y/n)? "
                                                                            : "File exists; overwrite (y/n)? ")) {
    store_.CancelSave();
    table_.data().backup_made = false;
    return false;
  }
  console().WriteText("Saving data... ");
  // Saved is saved even if the input ends at the pause that follows.
  if (code == kOk) code = store_.Save(table_);
  const bool held = IoResultMessage(code);
  SetWindow(Below(kPromptArea, held));
  PressAnyKey();
  table_.data().backup_made = false;
  return code == kOk;
}

bool Application::OverwriteConfirmed(std::string_view question) {
  console().WriteText(question);
  // Only a deliberate yes: this answer throws away someone else's change or another table.
  if (UpperCase(console().ReadKeyStroke()) == 'Y') {
    console().ClearWindow();
    console().WriteLine("Save data");
    return true;
  }
  console().WriteLine();
  SetWindow(kPromptArea);
  console().WriteLine("Not saved");
  PressAnyKey();
  return false;
}

Application::SaveOutcome Application::SaveStep(std::string_view question) {
  if (!table_.data().backup_made) {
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
                                   FirstPageChoice()}};

void Application::NewData() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine("New data");
  // A save that failed keeps the table: clearing it now would lose the work.
  if (SaveStep(profile_.clear_question) == SaveOutcome::Failed) return;
  ClearDataSet();
  ShowFileRefHeader();
  ShowPanels();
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
  running_ = false;
}

}  // namespace korveda
