// The run of one application: its screens in order, the main menu loop, and
// the menus every screen of it is driven by.
#include "console/utf8.h"
#include "framework/application.h"

namespace korveda {

void RunApplication(Platform& platform, const AppProfile& profile) {
  Application app(platform, profile);
  app.Run();
}

Application::Application(Platform& platform, const AppProfile& profile) : platform_(platform), profile_(profile) {
  data_.rows.assign(static_cast<std::size_t>(profile_.capacity) + 1, PlaceholderRow(profile_));
  data_.sort_keys.assign(static_cast<std::size_t>(profile_.capacity) + 1, std::string());
  if (profile_.make_state) data_.state = profile_.make_state();
}

void Application::Run() {
  try {
    SetWindow(kFullScreen);
    console().ClearWindow();
    InitHeadings();
    ShowHelpPage();
    ClearDataSet();
    if (profile_.show_panels) profile_.show_panels(console(), data_);
    ShowTitleHeader();
    data_.top_row = profile_.first_top_row;
    ShowFileRefHeader();
    ShowPage();
    if (profile_.after_redraw) profile_.after_redraw(console(), data_);
    MainMenuLoop();
  } catch (...) {
    // The terminal hung up or went away, the program was told to end, or an
    // error ends the run: work that is not in its data file goes to a rescue
    // file beside it first.
    if (data_.unsaved) RescueSave();
    throw;
  }
}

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

void Application::Redraw() {
  KeepTopRowInRange();
  ShowPage();
  ShowAppMainMenu();
  if (profile_.after_redraw) profile_.after_redraw(console(), data_);
}

void Application::KeepTopRowInRange() {
  if (data_.top_row < profile_.first_top_row) data_.top_row = profile_.last_top_row;
  if (data_.top_row > profile_.capacity) data_.top_row = profile_.first_top_row;
}

void Application::ShowAppMainMenu() { ShowMenu("MAIN MENU", profile_.main_menu_lines); }

void Application::ShowMenu(std::string_view title, const std::vector<std::string_view>& lines) {
  SetWindow(kMenuArea);
  console().ClearWindow();
  console().BrightText();
  console().WriteLine(title);
  console().NormalText();
  for (std::string_view line : lines) console().WriteLine(line);
  console().MoveCursor(static_cast<int>(utf8::CharCount(title)) + 2, 1);
}

void Application::PressAnyKey() {
  console().BrightText();
  console().WriteText("Press any key ");
  console().ReadKeyStroke();
  console().NormalText();
}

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

}  // namespace korveda
