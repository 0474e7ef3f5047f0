// One running application: the framework's screens, menus and operations on
// its DataSet, driven by the application's profile. The public members are
// what a profile's hooks and the program's other layers use; the rest of the
// run (the File menu, sorting, the print hand-over, the lock) stays inside.
//
// Where each part lives: main_loop.cc (the run and the main menu), frame.cc
// (headers and help page), file_menu.cc (load, restore, backup, save, clear,
// quit), data_file_lock.cc, rescue.cc, page.cc (the page and display menu),
// row_updates.cc, sorting.cc, printing.cc.
#pragma once

#include <string>
#include <string_view>

#include "framework/areas.h"
#include "framework/data_file.h"
#include "framework/dataset.h"
#include "framework/file_lock.h"
#include "framework/platform.h"
#include "framework/profile.h"

namespace korveda {

/// Runs one application from its help page to Q)uit.
void RunApplication(Platform& platform, const AppProfile& profile);

/// The menu action that changes one field through the row prompt and the field's prompt.
Action ChangeFieldAction(const FieldPrompt& prompt);

/// The application's menus as tables: its main menu (S)ort only where the
/// profile sorts), its print menu and its sort menu.
Menu MainMenu(const AppProfile& profile);
const Menu& PrintMenu(const AppProfile& profile);
Menu SortMenu(const SortProfile& sort);

class Application {
 public:
  Application(Platform& platform, const AppProfile& profile);

  /// The whole run: help page, headers, first page, main menu loop.
  void Run();

  Console& console() { return platform_.console; }
  const AppProfile& profile() const { return profile_; }
  DataSet& data() { return data_; }
  Row& row(int r) { return data_.rows[static_cast<std::size_t>(r)]; }

  void SetWindow(const Area& area) { console().SetWindow(area); }

  /// The title line with the description and the update date.
  void ShowUpdatedHeader();
  /// Writes "Press any key " in bright text at the cursor and waits for a key.
  void PressAnyKey();
  /// Draws a menu in the MenuArea, reads one key and runs the matching
  /// choice; returns the key in upper case.
  char RunMenu(const Menu& menu);
  /// M)enu: back to the first page.
  void GoToFirstPage() { data_.top_row = profile_.first_top_row; }

  // Files (also driven directly by the round-trip tests).
  void LoadData();
  /// True when the data set is now in its data file.
  bool SaveData();

  // Page.
  /// Pads every text field of the row in place to its width.
  void PadRow(int r);
  /// The row number right-aligned in 3 and a blank.
  static std::string RowNumber(int r);

  // Updates.
  /// The row prompt under the change heading ("Updating data...").
  void AskRowNumber();
  /// The row prompt under the given heading line; leaves the PromptArea current.
  void AskRowNumber(std::string_view heading);
  /// One field prompt on line 1 of the current window.
  void AskField(const FieldPrompt& prompt);
  void ChangeField(const FieldPrompt& prompt);
  void EnterRow(const std::vector<FieldPrompt>& prompts);
  void DeleteRow();
  /// The name change with both prompts from screen row 22.
  void ChangeName();
  /// The name change that writes its heading line in the MenuArea and asks the
  /// reference on its second line and the description on its first.
  void ChangeNameInMenuArea(std::string_view heading);
  void MarkChanged() {
    data_.unsaved = true;
    edited_ = true;
  }

  // Printing.
  void PrintTable(bool closing_form_feed = true);
  void PrintHeader();
  void PrintLine(std::string_view text = {});
  /// The form feed that ends a print-out. No line end follows it: on a page
  /// printer that would start an empty sheet.
  void PrintClosingFormFeed();
  /// The job in progress holds lines that only fit the page in condensed print.
  void MarkPrintCondensed() { condensed_print_ = true; }
  /// The main menu's P)rint on a table read from a file, without the screens
  /// before it (the command line's print); how the job went, nothing shown.
  PrintOutcome PrintContents(FileContents&& contents);

  /// Saves the data set under its data file name with ".save" (".save.1" ...)
  /// added, never over an existing file: beside the data file, or where that
  /// fails in $HOME, then in $TMPDIR (or /tmp). Leaves a note saying where it
  /// went, or that it could not be written; returns its absolute path, or empty.
  std::string RescueSave();

 private:
  Printer& printer() { return platform_.printer; }
  FileSystem& files() { return platform_.files; }

  // The run and its frame.
  void MainMenuLoop();
  /// The page (unless nothing but menus ran since it was drawn), the main menu and its panels.
  void Redraw(bool page_changed = true);
  void KeepTopRowInRange();
  void ClearDataSet();
  void InitHeadings();
  void ShowTitleHeader();
  void ShowFileRefHeader();
  void ShowHelpPage();
  void ShowAppMainMenu();

  // The File menu.
  void RestoreData();
  void OfferBackup();
  void NewData();
  void QuitApplication();
  /// The result's text; under it, for a lock another copy holds, who holds
  /// it. True when that second line was written.
  bool IoResultMessage(int code);
  /// Puts a data file's contents into the table, as a load does.
  void TakeContents(FileContents&& contents);
  enum class SaveOutcome { Declined, Saved, Failed };
  SaveOutcome SaveStep(std::string_view question);
  void ReadFromFile(std::string_view heading, std::string_view busy, std::string_view extension);
  /// Makes sure no other copy of the program holds the data file: kOk when
  /// this run holds its lock already or `fresh` now does, kAccessDenied while
  /// another copy holds it.
  int LockDataFile(std::string_view data_name, FileLock& fresh);
  /// The data set now belongs to that data file: its lock is the one kept.
  void KeepLock(std::string_view data_name, FileLock& fresh);
  /// Notes the data file as it now is on disk, for the next save to compare.
  void RememberDataFile(const std::string& data_name);
  /// True when the data file is there and is not the one this copy last
  /// read or wrote: someone else changed or replaced it since.
  bool ChangedOnDisk(const std::string& data_name);
  /// The question before a save replaces an outside change; true on Y.
  bool OverwriteConfirmed();

  // Page, names, sorting, printing.
  void ShowPage();
  /// One line of the page: the bright row number, then the row's text.
  void ShowRow(int r);
  std::string RowText(int r);
  /// The reference prompt at the cursor, then the description on line 1 of the current window.
  void AskNames();
  /// The sort on the given text field, or on none (-1) after a letter that names no column.
  void SortBy(int field);
  void FormSortKeys(int field);
  void SortRows(bool ascending);
  /// The main menu's P)rint: the application's print menu, then the job handed on.
  void PrintChoice();
  /// The spooler's description of the job in progress: "KORVEDA DECISION JOB1".
  PrintJob PrintJobDescription() const;
  /// The print menu and the closing lines of its print-out.
  void RunPrintMenu();
  /// Hands the print-out on, as it goes on paper and in the code page asked
  /// for, with "Printing data... " or the print menu on the terminal.
  PrintOutcome HandOverPrintJob();
  /// The same; when it could not be printed, "Printer not ready" and the
  /// reason until a key typed after it.
  void FinishPrintJob();

  friend Menu MainMenu(const AppProfile& profile);
  friend const Menu& PrintMenu(const AppProfile& profile);
  friend Menu SortMenu(const SortProfile& sort);
  static const Menu kFileMenu;
  static const Menu kDisplayMenu;
  static const Menu kPrintMenu;

  Platform& platform_;
  const AppProfile& profile_;
  const Menu main_menu_;
  DataSet data_;
  bool condensed_print_ = false;
  /// The print-out in progress.
  std::string print_bytes_;
  /// Held from a load, restore or save until the table is cleared, another
  /// file is loaded, or the application is left.
  FileLock lock_;
  /// Who holds the lock that the last LockDataFile was refused, if it said.
  std::string lock_holder_;
  /// The data file as this copy last read or wrote it, or found it at a
  /// load, under the name a save writes.
  struct KnownFile {
    std::string name;
    FileIdentity identity;
  };
  std::optional<KnownFile> known_file_;
  /// The table was changed since it was last read or written: unlike
  /// DataSet::unsaved, not set by a backup, after which the unchanged table is
  /// still in the file it was read from (now the backup).
  bool edited_ = false;
};

}  // namespace korveda
