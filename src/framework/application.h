// One running application's screens: the help page and headers, the main
// menu loop, the File menu, the page, the row prompts, the sort and print
// menus, and "Press any key". What they do to the table is the Table's
// (table.h), to its files the TableStore's (table_store.h), and what goes on
// paper the print-out's (print_out.h); the public members are what a
// profile's hooks use.
//
// The screens by file: main_loop.cc (the run and the main menu), frame.cc
// (headers and help page), file_menu.cc (load, restore, backup, save, clear,
// quit), page.cc (the page and display menu), row_updates.cc, sorting.cc,
// printing.cc.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/areas.h"
#include "framework/platform.h"
#include "framework/profile.h"
#include "table/print_out.h"
#include "table/table.h"
#include "table/table_store.h"

namespace korveda {

/// Runs one application from its help page to Q)uit.
void RunApplication(Platform& platform, const AppProfile& profile);

/// The menu action that changes one field through the row prompt and the field's prompt.
Action ChangeFieldAction(const FieldPrompt& prompt);

/// M)enu, in every menu that has it: back to the first page.
Menu::Choice FirstPageChoice();

/// The application's menus as tables: its main menu (S)ort only where the
/// profile sorts), its print menu and its sort menu.
Menu MainMenu(const AppProfile& profile);
Menu PrintMenu(const AppProfile& profile);
Menu SortMenu(const AppProfile& profile);

class Application {
 public:
  Application(Platform& platform, const AppProfile& profile);
  /// The table's work is given up with it: a crash after this rescues nothing of it.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  /// The whole run: help page, headers, first page, main menu loop.
  void Run();

  Console& console() { return platform_.console; }
  const AppProfile& profile() const { return profile_; }
  Table& table() { return table_; }

  void SetWindow(const Area& area) { console().SetWindow(area); }

  /// The title line with the description and the update date.
  void ShowUpdatedHeader();
  /// Writes "Press any key " in bright text at the cursor and waits for a key.
  void PressAnyKey();
  /// Draws a menu in the MenuArea, reads one key and runs the matching
  /// choice; returns the key in upper case.
  char RunMenu(const Menu& menu);
  /// M)enu: back to the first page.
  void GoToFirstPage() { top_row_ = profile_.first_top_row; }
  /// The page's first paged row; the display menu moves it, the main loop keeps it in range.
  int& top_row() { return top_row_; }
  /// The row the row prompt took last.
  int current_row() const { return current_row_; }
  /// The grid cells the page shows.
  CellView& view() { return view_; }
  /// What the application keeps beside the framework's screen state; made
  /// anew with every fresh table. Null where the profile makes none.
  AppState* state() { return state_.get(); }

  // Files (also driven directly by the round-trip tests).
  void LoadData();
  /// True when the table is now in its data file.
  bool SaveData();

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

 private:
  // The run and its frame.
  void MainMenuLoop();
  /// The page (unless nothing but menus ran since it was drawn), the main menu and its panels.
  void Redraw(bool page_changed = true);
  void KeepTopRowInRange();
  /// A fresh table, no file, the title header.
  void ClearDataSet();
  void ShowTitleHeader();
  void ShowFileRefHeader();
  void ShowHelpPage();
  void ShowAppMainMenu();
  void ShowPanels();

  // The File menu.
  void RestoreData();
  void ReadFromFile(std::string_view heading, std::string_view busy, TableStore::Which which);
  void OfferBackup();
  void NewData();
  void QuitApplication();
  enum class SaveOutcome { Declined, Saved, Failed };
  SaveOutcome SaveStep(std::string_view question);
  /// The question before a save replaces an outside change; true on Y.
  bool OverwriteConfirmed(std::string_view question);
  /// The result's text; under it, for a lock another copy holds, who holds
  /// it. True when that second line was written.
  bool IoResultMessage(ResultCode code);

  // Page, names, sorting, printing.
  void ShowPage();
  /// One line of the page: the bright row number, then the row's text.
  void ShowRow(int r);
  /// The reference prompt at the cursor, then the description on line 1 of the current window.
  void AskNames();
  /// The sort on a text field, or on none after a letter that names no column.
  void SortBy(std::optional<std::size_t> field);
  /// The main menu's P)rint: the print menu; what it prints goes to the printer.
  void PrintFromMenu();
  /// One print menu choice: "Printing data... " where it prints the table,
  /// the print-out handed on, and "Printer not ready" with the reason when it
  /// could not be printed.
  void Print(PrintChoice choice);

  friend Menu MainMenu(const AppProfile& profile);
  friend Menu PrintMenu(const AppProfile& profile);
  friend Menu SortMenu(const AppProfile& profile);
  static const Menu kFileMenu;
  static const Menu kDisplayMenu;

  Platform& platform_;
  const AppProfile& profile_;
  const Menu main_menu_;
  const Menu print_menu_;
  Table table_;
  TableStore store_;
  // The screens' state of the table, given up with it by New data.
  int top_row_ = 1;
  int current_row_ = 0;
  CellView view_;
  std::unique_ptr<AppState> state_;
  std::string load_name_;
  bool running_ = true;
};

}  // namespace korveda
