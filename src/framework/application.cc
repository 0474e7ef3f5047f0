/*
 * Drives one application's run: a help page, then a loop that shows the main menu, reads one key,
 * carries out the choice and redraws the page. The profile supplies texts, sizes, menus and
 * optional hooks that replace or extend the built-in screens, while data_ holds the single table
 * that loading, updating, sorting, printing and saving share. Rows are counted from 1, and slot 0
 * is working space for the sort. Prompts depend on the window set before them, so the order of
 * SetWindow, clearing and writing matters. Each switch to another data file goes through
 * LockDataFile before the file is touched and KeepLock after it succeeded. An exception that ends
 * the run passes through RescueSave while the table still exists.
 */
#include "framework/application.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "console/utf8.h"
#include "framework/data_file.h"

namespace korveda {

namespace {

// Day, month and year without leading zeros, so 5 March 1999 gives "5/3/1999".
std::string DateText(const Date& date) {
  return std::to_string(date.day) + "/" + std::to_string(date.month) + "/" + std::to_string(date.year);
}

// Pads by characters, not bytes, so a text with accented letters still lines up. A text already as
// wide as the width or wider is returned whole.
std::string RightAligned(std::string_view text, std::size_t width) {
  const std::size_t have = utf8::CharCount(text);
  return (have < width ? std::string(width - have, ' ') : std::string()) + std::string(text);
}

}  // namespace

// A code without a case of its own reads as "Unexpected error", so a new code needs a case here
// before the user sees what happened.
std::string_view IoResultText(int code) {
  switch (code) {
    case kOk:
      return "Succesful";
    case kFileNotFound:
      return "File not found";
    case kPathNotFound:
      return "Path not found";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kAccessDenied:
      return "File access denied";
    case kInvalidHandle:
      return "Invalid file handle";
    case kNotEnoughMemory:
      return "Not enough memory";
    case kInvalidFormat:
      return "Invalid format";
    case kDiskReadError:
      return "disk read error";
    case kDiskWriteError:
      return "disk write error";
    default:
      return "Unexpected error";
  }
}

namespace {

// The directory as an absolute path, for telling the user where a file went.
std::string AbsoluteDirectory(const std::string& directory) {
  std::string path = directory;
  // An absolute path needs no working directory and goes straight to the trimming of trailing
  // slashes.
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX] = {};
    if (!getcwd(cwd, sizeof cwd)) {
      // A working directory that was deleted: the kernel still names it, as "/path (deleted)".
      const ssize_t n = readlink("/proc/self/cwd", cwd, sizeof cwd - 1);
      // With no working directory to be had, the relative path is returned as it came: a vaguer
      // message is better than none.
      if (n <= 0) return path;
      // readlink writes no terminator; the size passed to it is one short of the buffer so that
      // this byte fits.
      cwd[n] = '\0';
    }
    const std::string base = cwd;
    // From /home/u, "data" becomes /home/u/data, and "." or an empty path becomes /home/u. A base
    // of "/" gets no second slash, so "data" there is /data.
    path = path.empty() || path == "." ? base : (base == "/" ? base : base + "/") + path;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// The user's home comes first, if HOME is set and not empty, then TMPDIR or, failing that, /tmp.
// The list therefore holds at least one directory.
std::vector<std::string> FallbackRescueDirectories() {
  std::vector<std::string> directories;
  if (const char* home = std::getenv("HOME"); home && *home) directories.emplace_back(home);
  const char* temporary = std::getenv("TMPDIR");
  directories.emplace_back(temporary && *temporary ? temporary : "/tmp");
  return directories;
}

void RunApplication(Platform& platform, const AppProfile& profile) {
  Application app(platform, profile);
  app.Run();
}

// The action keeps a reference to the prompt, not a copy, so the prompt must outlive each menu
// that holds the action. A temporary passed here would be gone when the key is pressed.
Action ChangeFieldAction(const FieldPrompt& prompt) {
  return [&prompt](Application& app) { app.ChangeField(prompt); };
}

// One slot more than the capacity is allotted to both rows and keys, because rows run from 1 to
// capacity and SortRows parks a row in slot 0.
Application::Application(Platform& platform, const AppProfile& profile) : platform_(platform), profile_(profile) {
  data_.rows.assign(static_cast<std::size_t>(profile_.capacity) + 1, PlaceholderRow(profile_));
  data_.sort_keys.assign(static_cast<std::size_t>(profile_.capacity) + 1, std::string());
  if (profile_.make_state) data_.state = profile_.make_state();
}

// ClearDataSet must come before MainMenuLoop, as it sets the running flag the loop tests. It also
// fills the file reference and the top row that the headers and the first page show.
void Application::Run() {
  try {
    SetWindow(kFullScreen);
    console().ClearWindow();
    InitHeadings();
    ShowHelpPage();
    ClearDataSet();
    if (profile_.show_panels) profile_.show_panels(*this);
    ShowTitleHeader();
    data_.top_row = profile_.first_top_row;
    ShowFileRefHeader();
    ShowPage();
    if (profile_.after_redraw) profile_.after_redraw(*this);
    MainMenuLoop();
  } catch (...) {
    // The terminal hung up or went away, the program was told to end, or an
    // error ends the run: work that is not in its data file goes to a rescue
    // file beside it first.
    if (data_.unsaved) RescueSave();
    // Passed on after the rescue, so the caller still learns why the run ended.
    throw;
  }
}

// The page is redrawn after each key, also after one that matches nothing, since a menu or message
// may have changed the screen or the table. Only QuitApplication ends the loop from inside, by
// clearing the running flag.
void Application::MainMenuLoop() {
  while (data_.running) {
    ShowAppMainMenu();
    const char key = UpperCase(console().ReadKeyStroke());
    switch (key) {
      case 'F':
        FileMenu();
        break;
      case 'D':
        if (profile_.display_menu) {
          profile_.display_menu(*this);
        } else {
          DisplayMenu();
        }
        break;
      case 'U':
        profile_.update_menu(*this);
        break;
      case 'S':
        // A profile without sort menu lines has no sort, and S is then ignored like an unknown
        // key.
        if (!profile_.sort.lines.empty()) SortMenu();
        break;
      case 'P':
        PrintChoice();
        break;
      case 'Q':
        QuitApplication();
        break;
      default:
        break;
    }
    Redraw();
  }
}

// The top row is put in range first because ShowPage starts from it as it stands. The hook runs
// last so that what it draws is not cleared by the page or the menu.
void Application::Redraw() {
  KeepTopRowInRange();
  ShowPage();
  ShowAppMainMenu();
  if (profile_.after_redraw) profile_.after_redraw(*this);
}

// Paging wraps round at both ends. With a first top row of 1, 15 rows a page and a capacity of 60,
// D)own from 46 gives 61 and returns to 1, while U)p from 1 gives -14 and goes to the last top
// row.
void Application::KeepTopRowInRange() {
  if (data_.top_row < profile_.first_top_row) data_.top_row = profile_.last_top_row;
  if (data_.top_row > profile_.capacity) data_.top_row = profile_.first_top_row;
}

// ---------------------------------------------------------------- frame

void Application::ClearDataSet() {
  data_.file_ref = "None";
  data_.description.clear();
  data_.update_date = console().TodayDate();
  // An empty table counts as one row of placeholders, not as zero rows.
  data_.row_count = 1;
  const Row placeholder = PlaceholderRow(profile_);
  for (Row& row : data_.rows) row = placeholder;
  data_.backup_made = 'n';
  data_.delete_mode = 'n';
  data_.top_row = profile_.first_top_row;
  data_.extra.assign(static_cast<std::size_t>(profile_.extra.count), std::string(profile_.extra.placeholder));
  data_.unsaved = false;
  // A cleared table belongs to no file: another copy may have it now.
  lock_.Release();
  // State from the profile's hook is built anew, so nothing of the previous table's state is
  // carried into the cleared one.
  if (profile_.make_state) data_.state = profile_.make_state();
  ShowTitleHeader();
  data_.running = true;
}

void Application::InitHeadings() { data_.headings.assign(profile_.headings.begin(), profile_.headings.end()); }

// Writes only the profile's title. ShowUpdatedHeader later takes the same area for the description
// and date, so the two replace each other.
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
  // Clears from screen row 3 down. Rows 1 and 2 still hold help text until the title and file
  // reference headers, which share those rows, are drawn.
  SetWindow(kBelowHeaders);
  console().ClearWindow();
}

void Application::ShowAppMainMenu() { ShowMenu("MAIN MENU", profile_.main_menu_lines); }

void Application::ShowMenu(std::string_view title, const std::vector<std::string_view>& lines) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().BrightText();
  console().WriteLine(title);
  console().NormalText();
  for (std::string_view line : lines) console().WriteLine(line);
  // Leaves one blank between the title and the cursor: "MAIN MENU" has 9 characters, so the cursor
  // waits in column 11.
  console().MoveCursor(static_cast<int>(utf8::CharCount(title)) + 2, 1);
}

void Application::PressAnyKey() {
  console().BrightText();
  console().WriteText("Press any key ");
  console().ReadKeyStroke();
  console().NormalText();
}

// One key is read and the first choice that has it is run. A key without a choice just closes the
// menu, with nothing done.
void Application::RunMenu(const Menu& menu) {
  ShowMenu(menu.title, menu.lines);
  const char key = UpperCase(console().ReadKeyStroke());
  for (const MenuChoice& choice : menu.choices) {
    if (choice.key == key) {
      choice.action(*this);
      return;
    }
  }
}

// ---------------------------------------------------------------- files

void Application::IoResultMessage(int code) { console().WriteLine(IoResultText(code)); }

// Load and restore share this path and differ only in texts and extension. The file is read into a
// separate FileContents, so a failure at any step leaves the current table, its lock and its
// headers as they were.
void Application::ReadFromFile(std::string_view heading, std::string_view busy, std::string_view extension) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine(heading);
  console().WriteText("Enter Filename: [    ]");
  // "Enter Filename: [" takes 17 characters, so column 18 is the first place inside the brackets.
  console().MoveCursor(18, 2);
  data_.load_name = console().ReadEntry(4);
  console().WriteText(busy);

  // The result that stands when no file name can be formed from the entry, as no later step then
  // sets another.
  int code = kPathNotFound;
  FileContents contents;
  FileLock fresh;
  // One lock, named after the data file, covers the data file and its backup.
  const auto lock_name = DataFileName(data_.load_name, profile_.data_extension);
  if (const auto name = DataFileName(data_.load_name, extension); name && lock_name) {
    // The lock is asked for before the read, and a refused lock becomes the result shown to the
    // user.
    code = LockDataFile(*lock_name, fresh);
    if (code == kOk) code = LoadDataFile(files(), profile_, *name, contents);
  }
  IoResultMessage(code);
  if (code == kOk) {
    TakeContents(std::move(contents));
    // Only now does the lock move to the new file; until the load has succeeded, the old table
    // still needs its own.
    KeepLock(*lock_name, fresh);
    ShowFileRefHeader();
    ShowUpdatedHeader();
    if (profile_.show_panels) profile_.show_panels(*this);
  }
  SetWindow(kLoadKeyLine);
  PressAnyKey();
  // The backup goes by the name just typed, kept in load_name, so it is offered only when that
  // name led to a loaded table.
  if (code == kOk) OfferBackup();
  data_.top_row = profile_.first_top_row;
}

// Rows in the contents count from 0 and in the table from 1, so contents row 0 becomes table row
// 1. Relies on row_count fitting both the capacity and the contents' rows. The rows and extra
// values are moved out, leaving the contents spent.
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
  // Only N declines; any other key goes on with the backup.
  if (UpperCase(console().ReadKeyStroke()) == 'N') return;
  console().WriteLine();
  // With this set, SaveStep saves without asking first, because the data file has been moved aside
  // and the table should be written back. SaveData and ClearDataSet set it to 'n' again.
  data_.backup_made = 'y';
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
  IoResultMessage(code);
  SetWindow(kPromptArea);
  PressAnyKey();
}

// Writes the table to the file named by its reference and pauses for a key. The result tells
// SaveStep whether the table may be given up.
bool Application::SaveData() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine("Save data");
  console().WriteText("Saving data... ");
  int code = kPathNotFound;
  // The name comes from file_ref, which the loaded contents or AskNames may have changed since the
  // lock was taken. The save therefore locks the name it is about to write rather than relying on
  // the lock held.
  if (const auto name = DataFileName(data_.file_ref, profile_.data_extension)) {
    FileLock fresh;
    code = LockDataFile(*name, fresh);
    if (code == kOk) code = files().WriteFile(*name, WriteDataFile(profile_, data_));
    if (code == kOk) KeepLock(*name, fresh);
  }
  // Saved is saved even if the input ends at the pause that follows.
  if (code == kOk) data_.unsaved = false;
  IoResultMessage(code);
  SetWindow(kPromptArea);
  PressAnyKey();
  data_.backup_made = 'n';
  return code == kOk;
}

// A new lock goes into fresh and lock_ stays on the current file, so a later failure costs
// nothing. When lock_ already covers the file, fresh is left untouched and the answer is kOk.
int Application::LockDataFile(std::string_view data_name, FileLock& fresh) {
  if (lock_.Holds(files(), data_name)) return kOk;
  return fresh.Take(files(), data_name);
}

// The second half of LockDataFile, called once the file work has succeeded. If lock_ already
// covers the file, fresh was never filled, and moving it in would lose the lock that is held.
void Application::KeepLock(std::string_view data_name, FileLock& fresh) {
  if (!lock_.Holds(files(), data_name)) lock_ = std::move(fresh);
}

// Tries each directory in turn until one takes the file, and returns its full path, or an empty
// string when none did. Either way a note is left in the platform's notes for the user.
std::string Application::RescueSave() {
  const auto name = DataFileName(data_.file_ref, profile_.data_extension);
  // A reference that makes no file name must not stop the rescue, so the file is then named after
  // "None", the reference of a cleared table.
  const std::string base = name ? *name : std::string("None") + std::string(profile_.data_extension);
  const std::string bytes = WriteDataFile(profile_, data_);
  const std::string what = "unsaved " + std::string(profile_.title) + " data ";
  // Beside the data file first; a full disk, a read-only or deleted
  // directory sends the work on to the user's own directories.
  std::vector<std::string> directories{files().directory()};
  directories.insert(directories.end(), platform_.rescue_directories.begin(), platform_.rescue_directories.end());
  std::vector<std::string> tried;
  for (const std::string& directory : directories) {
    const std::string where = AbsoluteDirectory(directory);
    // The data directory may be the home directory too; comparing absolute paths avoids trying it
    // twice and naming it twice in the note.
    if (std::find(tried.begin(), tried.end(), where) != tried.end()) continue;
    tried.push_back(where);
    FileSystem there(directory, files().sys());
    for (int n = 0; n < 1000; ++n) {
      // With a base of X.DAT the names tried are X.DAT.save, X.DAT.save.1 and so on up to
      // X.DAT.save.999, so an earlier rescue file is kept.
      const std::string candidate = base + ".save" + (n == 0 ? std::string() : "." + std::to_string(n));
      const int code = there.CreateNewFile(candidate, bytes);
      if (code == kOk) {
        const std::string path = (where == "/" ? where : where + "/") + candidate;
        platform_.notes.push_back(what + "written to " + path);
        return path;
      }
      // Only a name already taken is worth another number. Any other error would meet the next
      // name as well, so the next directory is tried.
      if (code != -EEXIST) break;
    }
  }
  std::string places;
  for (const std::string& where : tried) places += (places.empty() ? "" : ", ") + where;
  platform_.notes.push_back(what + "could not be written anywhere (tried " + places + ")");
  return {};
}

// Declined means the user answered N and accepts losing the table; callers go on after it and stop
// only on Failed. When a backup was made there is no question, so Declined cannot occur.
Application::SaveOutcome Application::SaveStep(std::string_view question) {
  if (data_.backup_made != 'y') {
    console().WriteText(question);
    if (UpperCase(console().ReadKeyStroke()) == 'N') return SaveOutcome::Declined;
    console().WriteLine();
  }
  return SaveData() ? SaveOutcome::Saved : SaveOutcome::Failed;
}

void Application::FileMenu() {
  RunMenu({"FILE MENU",
           {"L)oad      R)estore", "S)ave      M)enu", "C)lear"},
           {{'L', [](Application& a) { a.LoadData(); }},
            {'R', [](Application& a) { a.RestoreData(); }},
            {'S', [](Application& a) { a.SaveData(); }},
            {'C', [](Application& a) { a.NewData(); }},
            {'M', [](Application& a) { a.GoToFirstPage(); }}}});
}

void Application::NewData() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine("New data");
  // A save that failed keeps the table: clearing it now would lose the work.
  if (SaveStep(profile_.clear_question) == SaveOutcome::Failed) return;
  ClearDataSet();
  ShowFileRefHeader();
  if (profile_.show_panels) profile_.show_panels(*this);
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
  // The loop ends after the current pass, so the screen is redrawn once more before Run returns.
  data_.running = false;
}

// ---------------------------------------------------------------- display

std::string Application::RowNumber(int r) { return RightAligned(std::to_string(r), 3) + " "; }

// Pads the stored texts themselves, not a copy, so that columns line up on screen and paper. Needs
// a width in the profile for each text of the row.
void Application::PadRow(int r) {
  Row& slot = row(r);
  for (std::size_t f = 0; f < slot.text.size(); ++f)
    slot.text[f] = utf8::PadTo(slot.text[f], static_cast<std::size_t>(profile_.text_widths[f]));
}

// The default joins the texts with single blanks and adds no padding; callers run PadRow first, or
// the columns would not line up.
std::string Application::RowText(int r) {
  if (profile_.row_text) return profile_.row_text(*this, r);
  std::string line;
  const Row& slot = row(r);
  for (std::size_t f = 0; f < slot.text.size(); ++f) {
    if (f > 0) line += ' ';
    line += slot.text[f];
  }
  return line;
}

void Application::ShowPage() {
  if (profile_.show_page) {
    profile_.show_page(*this);
    return;
  }
  SetWindow(kWorkArea);
  console().ClearWindow();
  // Four blanks over the row number, which takes three places and a blank, so the headings start
  // where the row text does.
  console().WriteText("    ");
  console().BrightText();
  for (const std::string& heading : data_.headings) console().WriteText(heading);
  console().NormalText();
  console().WriteLine();
  console().WriteLine();
  for (int line = 0; line < profile_.page_rows; ++line) {
    const int r = data_.top_row + line;
    // The last page may be shorter than a full one and stops at the capacity. Rows past row_count
    // are still shown, with whatever their slots hold.
    if (r < 1 || r > profile_.capacity) break;
    PadRow(r);
    // A row widened by a very large figure is cut at the edge, not wrapped
    // onto the next row's line.
    console().CutAtEdge();
    console().BrightText();
    console().WriteText(RowNumber(r));
    console().NormalText();
    console().WriteText(RowText(r));
    console().WriteLine();
  }
}

// The actions only shift the top row by a page and may leave it out of range; KeepTopRowInRange
// then wraps it.
void Application::DisplayMenu() {
  RunMenu({"DISPLAY MENU",
           {"U)p", "D)own", "M)enu"},
           {{'D', [](Application& a) { a.data().top_row += a.profile().page_rows; }},
            {'U', [](Application& a) { a.data().top_row -= a.profile().page_rows; }},
            {'M', [](Application& a) { a.GoToFirstPage(); }}}});
  KeepTopRowInRange();
}

// ---------------------------------------------------------------- updates

void Application::AskRowNumber() { AskRowNumber(data_.delete_mode == 'y' ? "Delete row of data" : "Updating data..."); }

// Asks until the entry is a number from 1 to the capacity, then makes that row current for
// AskField and DeleteRow. There is no way to cancel, which is why the date is set and the change
// marked before the number is known.
void Application::AskRowNumber(std::string_view heading) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine(heading);
  data_.update_date = console().TodayDate();
  MarkChanged();
  long number = 0;
  for (;;) {
    console().WriteText("Enter Row no: [   ]");
    console().MoveCursor(16, 2);
    std::string entry = console().ReadEntry(3);
    std::string_view digits = entry;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    // An empty or unreadable entry becomes 0, which the range test below turns down like any other
    // number outside the table.
    if (!ParseWholeNumber(digits, number)) number = 0;
    if (number >= 1 && number <= profile_.capacity) break;
    console().ClearWindow();
    console().WriteLine(heading);
  }
  data_.current_row = static_cast<int>(number);
  // Naming a row beyond the last extends the table: with 5 rows, an entry of 9 makes the count 9,
  // and rows 6 to 8 then count as well.
  if (data_.current_row > data_.row_count) data_.row_count = data_.current_row;
  ShowUpdatedHeader();
  SetWindow(kPromptArea);
}

// Works on current_row and the current window, so AskRowNumber must have run first. The label is
// measured in characters to place the cursor just inside the bracket.
void Application::AskField(const FieldPrompt& prompt) {
  const std::string opening = "Enter " + std::string(prompt.label) + ": [";
  const std::string text = opening + std::string(static_cast<std::size_t>(prompt.entry_length), ' ') + "]";
  // In a window 41 wide, "Enter Description: [" with 30 blanks and "]" takes 20 + 30 + 1 = 51
  // characters and runs on to the next line.
  const bool wraps = static_cast<int>(utf8::CharCount(text)) > console().WindowWidth();
  console().MoveCursor(1, 1);
  console().ClearToLineEnd();
  console().WriteText(text);
  if (wraps) console().WriteLine();
  console().MoveCursor(static_cast<int>(utf8::CharCount(opening)) + 1, 1);
  const std::string entry = console().ReadEntry(static_cast<std::size_t>(prompt.entry_length));
  Row& slot = row(data_.current_row);
  // A prompt with its own store gets the entry as typed and decides what to keep. Otherwise the
  // text is cut to the field's width.
  if (prompt.store) {
    prompt.store(slot, entry);
  } else {
    slot.text[static_cast<std::size_t>(prompt.field)] =
        utf8::Take(entry, static_cast<std::size_t>(profile_.text_widths[static_cast<std::size_t>(prompt.field)]));
  }
  if (wraps) {
    console().MoveCursor(1, 2);
    console().ClearToLineEnd();
    console().MoveCursor(1, 3);
    console().ClearToLineEnd();
  }
}

void Application::ChangeField(const FieldPrompt& prompt) {
  AskRowNumber();
  AskField(prompt);
}

// The row is asked once and all prompts then fill that same row, in the order given.
void Application::EnterRow(const std::vector<FieldPrompt>& prompts) {
  AskRowNumber();
  for (const FieldPrompt& prompt : prompts) AskField(prompt);
}

void Application::DeleteRow() {
  // Changes the heading AskRowNumber shows; it is set back at the end so that later updates get
  // theirs.
  data_.delete_mode = 'y';
  AskRowNumber();
  // Working upwards, each row takes the one above before that one is overwritten. Deleting row 3
  // of 5 copies 4 to 3, 5 to 4 and slot 6 to 5.
  for (int k = data_.current_row; k <= data_.row_count; ++k) {
    // With the table full there is no slot above it to move down: the vacated slot gets placeholders.
    row(k) = k + 1 <= profile_.capacity ? row(k + 1) : PlaceholderRow(profile_);
  }
  --data_.row_count;
  data_.delete_mode = 'n';
}

void Application::ChangeName() {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteText("Updating data... ");
  // This window starts one screen row below the menu area's top, so the heading just written stays
  // visible while the names are asked.
  SetWindow(kNameWindow);
  console().ClearWindow();
  AskNames(1);
}

void Application::AskNames(int reference_line) {
  console().WriteText("Enter File ref: [    ]");
  console().MoveCursor(18, reference_line);
  data_.file_ref = console().ReadEntry(4);
  console().ClearWindow();
  console().WriteText("Enter Description: [" + std::string(30, ' ') + "]");
  console().MoveCursor(21, 1);
  data_.description = console().ReadEntry(30);
  MarkChanged();
  ShowUpdatedHeader();
  ShowFileRefHeader();
}

void Application::ChangeNameInMenuArea(std::string_view heading) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().WriteLine(heading);
  AskNames(2);
}

// ---------------------------------------------------------------- sorting

void Application::SortMenu() {
  const SortProfile& sort = profile_.sort;
  ShowMenu("SORT MENU", sort.lines);
  const char key = UpperCase(console().ReadKeyStroke());
  if (key == 'M') {
    GoToFirstPage();
    return;
  }
  // Stays -1 when the key names no column, and both the forming of keys and the sorting are then
  // skipped.
  int field = -1;
  for (const SortColumn& column : sort.columns)
    if (column.key == key) field = column.field;
  if (field >= 0) FormSortKeys(field);
  console().BrightText();
  console().ClearWindow();
  console().WriteText(sort.direction_prompt);
  console().NormalText();
  // Only U sorts upwards; any other key sorts downwards.
  const bool ascending = UpperCase(console().ReadKeyStroke()) == 'U';
  console().WriteText("Sorting data... ");
  // A letter that names no column formed no keys: no row moves.
  if (field >= 0) SortRows(ascending);
}

// Keys are text padded to one width and compared as strings, so "10 " comes before "9  ". They
// must be formed anew before each sort, since edits to the rows do not reach them.
void Application::FormSortKeys(int field) {
  const auto width = static_cast<std::size_t>(profile_.sort.key_width);
  for (int r = 1; r <= data_.row_count; ++r)
    data_.sort_keys[static_cast<std::size_t>(r)] = utf8::PadTo(row(r).text[static_cast<std::size_t>(field)], width);
}

void Application::SortRows(bool ascending) {
  if (data_.row_count < 2) return;
  auto& keys = data_.sort_keys;
  // Straight insertion: a row only passes rows whose key is strictly after
  // (or before) its own, so equal keys keep their order both ways.
  for (int i = 2; i <= data_.row_count; ++i) {
    // Slot 0 holds the row being placed while others shift over its slot. Keys "b", "c", "a"
    // sorted upwards: at i = 3, "c" moves to 3 and "b" to 2, then "a" goes to 1.
    row(0) = row(i);
    std::string key = keys[static_cast<std::size_t>(i)];
    int j = i;
    auto out_of_order = [&](const std::string& other) { return ascending ? other > key : other < key; };
    // Stopping at 1 keeps the search out of slot 0, which holds the parked row.
    while (j > 1 && out_of_order(keys[static_cast<std::size_t>(j - 1)])) {
      row(j) = row(j - 1);
      // Each key moves with its row; if they came apart, later passes would compare the wrong
      // rows.
      keys[static_cast<std::size_t>(j)] = keys[static_cast<std::size_t>(j - 1)];
      --j;
    }
    keys[static_cast<std::size_t>(j)] = key;
    row(j) = row(0);
  }
  MarkChanged();
}

// ---------------------------------------------------------------- printing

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
  // A column_headings of 0 means all headings; a positive number prints only the first ones, never
  // more than there are.
  const std::size_t count =
      profile_.column_headings > 0 ? static_cast<std::size_t>(profile_.column_headings) : data_.headings.size();
  for (std::size_t i = 0; i < count && i < data_.headings.size(); ++i) headings += data_.headings[i];
  PrintLine(headings);
  PrintLine();
}

// Only sends text to the printer; FinishPrintJob later ends the job. The header is repeated after
// each 50 rows, so 120 rows have breaks after 50 and 100 and three headers.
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
    // Tested after printing, so row 1 is printed even when the row count is 0.
    if (n + 1 > data_.row_count) break;
  }
  if (closing_form_feed) PrintClosingFormFeed();
}

void Application::PrintClosingFormFeed() { printer().Send("\f"); }

void Application::PrintMenu() {
  RunMenu({"PRINT MENU", {"T)his", "M)enu"}, {{'T', [](Application& a) { a.PrintTable(); }}, {'M', [](Application& a) {
                                                                                                a.GoToFirstPage();
                                                                                              }}}});
}

// The reference is trimmed first because it may be typed with blanks, and a blank one adds nothing
// to the title.
PrintJob Application::PrintJobDescription() const {
  std::string_view reference = data_.file_ref;
  while (!reference.empty() && reference.front() == ' ') reference.remove_prefix(1);
  while (!reference.empty() && reference.back() == ' ') reference.remove_suffix(1);
  std::string title = "KORVEDA " + std::string(profile_.title);
  if (!reference.empty()) title += " " + std::string(reference);
  return {title, condensed_print_};
}

// The job is finished here, not in the menus, so all that one visit to the print menu sends
// belongs to one job.
void Application::PrintChoice() {
  if (profile_.print_menu) {
    profile_.print_menu(*this);
  } else {
    PrintMenu();
  }
  FinishPrintJob();
}

void Application::FinishPrintJob() {
  // Taken before the next line resets the condensed setting. The reset comes ahead of the early
  // return, so a setting chosen without printing does not carry over to a later job.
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
