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
  std::optional<FileIdentity> read;
  // One lock, named after the data file, covers the data file and its backup.
  const auto lock_name = DataFileName(data_.load_name, profile_.data_extension);
  if (const auto name = DataFileName(data_.load_name, extension); name && lock_name) {
    code = LockDataFile(*lock_name, fresh);
    if (code == kOk) {
      // Taken before the read: a change made while it reads shows at the save.
      read = IdentifyFile(files(), files().FindIgnoringCase(*name).value_or(*name));
      code = LoadDataFile(files(), profile_, *name, contents);
    }
  }
  // Changes about to be replaced go where a hang-up would put them, so no
  // typed-ahead load can lose work; the line on standard error comes at the
  // end. Where they can go nowhere, the load fails and the table stays.
  if (code == kOk && data_.unsaved && edited_ && RescueSave().empty()) code = kDiskWriteError;
  const bool held = IoResultMessage(code);
  if (code == kOk) {
    TakeContents(std::move(contents));
    KeepLock(*lock_name, fresh);
    RememberDataFile(DataFileName(data_.file_ref, profile_.data_extension).value_or(std::string()));
    // The file a save writes is often the one just read: then it is known as it was read.
    if (known_file_ && read && known_file_->identity.SameFile(*read)) known_file_->identity = *read;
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
  // The rows of whatever was loaded before are no part of this file: they
  // would show under its name and be saved into it by a later U)pdate A)dd.
  const Row placeholder = PlaceholderRow(profile_);
  for (std::size_t r = static_cast<std::size_t>(contents.row_count) + 1; r < data_.rows.size(); ++r)
    data_.rows[r] = placeholder;
  data_.description = contents.description;
  data_.update_date = contents.date;
  data_.extra = std::move(contents.extra);
  data_.unsaved = false;
  edited_ = false;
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
  // The data file this copy moved away is no outside change.
  if (code == kOk && known_file_) RememberDataFile(known_file_->name);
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
  int code = kPathNotFound;
  FileLock fresh;
  const auto name = DataFileName(data_.file_ref, profile_.data_extension);
  if (name) code = LockDataFile(*name, fresh);
  // Declined, the save fails: nothing is written, and C)lear or Q)uit keep the table.
  if (code == kOk && ChangedOnDisk(*name) && !OverwriteConfirmed()) {
    data_.backup_made = false;
    return false;
  }
  console().WriteText("Saving data... ");
  if (code == kOk) code = files().WriteFile(*name, WriteDataFile(profile_, data_));
  if (code == kOk) {
    KeepLock(*name, fresh);
    RememberDataFile(*name);
    edited_ = false;
  }
  // Saved is saved even if the input ends at the pause that follows.
  if (code == kOk) data_.unsaved = false;
  const bool held = IoResultMessage(code);
  SetWindow(Below(kPromptArea, held));
  PressAnyKey();
  data_.backup_made = false;
  return code == kOk;
}

void Application::RememberDataFile(const std::string& data_name) {
  known_file_.reset();
  if (data_name.empty()) return;
  if (const auto identity = IdentifyFile(files(), data_name)) known_file_ = KnownFile{data_name, *identity};
}

bool Application::ChangedOnDisk(const std::string& data_name) {
  if (!known_file_ || known_file_->name != data_name) return false;
  const auto now = IdentifyFile(files(), data_name);
  // A file that went away takes the save as it is; one that cannot be told
  // leaves the save to report what is wrong.
  return now && now->exists && !(*now == known_file_->identity);
}

bool Application::OverwriteConfirmed() {
  console().WriteText("File changed on disk; overwrite (y/n)? ");
  // Only a deliberate yes: this answer throws away someone else's change.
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
  known_file_.reset();
  edited_ = false;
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
