// One running application: the framework's screens, menus and operations on
// its DataSet, driven by the application's profile.
#pragma once

#include <string>
#include <string_view>

#include "framework/data_file.h"
#include "framework/dataset.h"
#include "framework/file_lock.h"
#include "framework/platform.h"
#include "framework/profile.h"

namespace korveda {

/// Screen areas: left, top, right, bottom.
struct Area {
  int left, top, right, bottom;
};
inline constexpr Area kFullScreen{1, 1, 80, 25};
inline constexpr Area kTitleArea{1, 1, 59, 2};
inline constexpr Area kFileRefArea{60, 1, 80, 2};
inline constexpr Area kWorkArea{1, 3, 80, 20};
inline constexpr Area kMenuArea{1, 21, 41, 25};
inline constexpr Area kPromptArea{1, 23, 41, 25};
inline constexpr Area kLoadKeyLine{1, 24, 41, 25};
inline constexpr Area kNameWindow{1, 22, 41, 25};
inline constexpr Area kHelpArea{5, 1, 75, 22};
inline constexpr Area kBelowHeaders{1, 3, 80, 25};

/// The one-line text of a file operation's result code ("Succesful", "File not found" ...).
std::string_view IoResultText(int code);

/// Runs one application from its help page to Q)uit.
void RunApplication(Platform& platform, const AppProfile& profile);

/// The menu action that changes one field through the row prompt and the field's prompt.
Action ChangeFieldAction(const FieldPrompt& prompt);

class Application {
 public:
  Application(Platform& platform, const AppProfile& profile);

  /// The whole run: help page, headers, first page, main menu loop.
  void Run();

  Console& console() { return platform_.console; }
  Printer& printer() { return platform_.printer; }
  FileSystem& files() { return platform_.files; }
  const AppProfile& profile() const { return profile_; }
  DataSet& data() { return data_; }
  Row& row(int r) { return data_.rows[static_cast<std::size_t>(r)]; }

  void SetWindow(const Area& area) { console().SetWindow(area.left, area.top, area.right, area.bottom); }

  // Frame and headers.
  void ClearDataSet();
  void InitHeadings();
  void ShowTitleHeader();
  void ShowUpdatedHeader();
  void ShowFileRefHeader();
  void ShowHelpPage();
  void ShowAppMainMenu();
  /// Draws a menu in the MenuArea: the bright title, the choice lines, and the
  /// cursor waiting just after the title.
  void ShowMenu(std::string_view title, const std::vector<std::string_view>& lines);
  /// Writes "Press any key " in bright text at the cursor and waits for a key.
  void PressAnyKey();

  /// Draws a menu in the MenuArea, reads one key and runs the matching choice.
  void RunMenu(const Menu& menu);
  /// M)enu: back to the first page.
  void GoToFirstPage() { data_.top_row = profile_.first_top_row; }

  // Files.
  void LoadData();
  void RestoreData();
  /// True when the data set is now in its data file.
  bool SaveData();
  void OfferBackup();
  void IoResultMessage(int code);
  /// Puts a data file's contents into the table, as a load does.
  void TakeContents(FileContents&& contents);
  void FileMenu();
  void NewData();
  void QuitApplication();
  /// Saves the data set under its data file name with ".save" (".save.1" ...)
  /// added, never over an existing file: beside the data file, or where that
  /// fails in $HOME, then in $TMPDIR (or /tmp). Leaves a note saying where it
  /// went, or that it could not be written; returns its absolute path, or empty.
  std::string RescueSave();

  // Display.
  void ShowPage();
  void DisplayMenu();
  /// Pads every text field of the row in place to its width.
  void PadRow(int r);
  /// The row number right-aligned in 3 and a blank.
  static std::string RowNumber(int r);
  std::string RowText(int r);

  // Updates.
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
  void MarkChanged() { data_.unsaved = true; }

  // Sorting.
  void SortMenu();
  void FormSortKeys(int field);
  void SortRows(bool ascending);

  // Printing.
  /// The main menu's P)rint: the application's print menu, then the job handed on.
  void PrintChoice();
  void PrintMenu();
  void PrintTable(bool closing_form_feed = true);
  void PrintHeader();
  void PrintLine(std::string_view text = {});
  /// The form feed that ends a print-out. No line end follows it: on a page
  /// printer that would start an empty sheet.
  void PrintClosingFormFeed();
  /// The job in progress holds lines that only fit the page in condensed print.
  void MarkPrintCondensed() { condensed_print_ = true; }
  /// The spooler's description of the job in progress: "KORVEDA DECISION JOB1".
  PrintJob PrintJobDescription() const;
  /// Hands the print job on with "Printing data... " or the print menu on the
  /// terminal; when it could not be printed, "Printer not ready" and the reason.
  void FinishPrintJob();

 private:
  enum class SaveOutcome { Declined, Saved, Failed };
  SaveOutcome SaveStep(std::string_view question);
  /// The reference prompt on the given line of the current window, then the description on its line 1.
  void AskNames(int reference_line);
  void ReadFromFile(std::string_view heading, std::string_view busy, std::string_view extension);
  /// Makes sure no other copy of the program holds the data file: kOk when
  /// this run holds its lock already or `fresh` now does, kAccessDenied while
  /// another copy holds it.
  int LockDataFile(std::string_view data_name, FileLock& fresh);
  /// The data set now belongs to that data file: its lock is the one kept.
  void KeepLock(std::string_view data_name, FileLock& fresh);
  void MainMenuLoop();
  void Redraw();
  void KeepTopRowInRange();

  Platform& platform_;
  const AppProfile& profile_;
  DataSet data_;
  bool condensed_print_ = false;
  /// Held from a load, restore or save until the table is cleared, another
  /// file is loaded, or the application is left.
  FileLock lock_;
};

}  // namespace korveda
