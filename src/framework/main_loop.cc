// The run of one application: its screens in order, the main menu loop, and
// the menus every screen of it is driven by.
#include "framework/application.h"

namespace korveda {

void RunApplication(Platform& platform, const AppProfile& profile) {
  Application app(platform, profile);
  app.Run();
}

Application::Application(Platform& platform, const AppProfile& profile)
    : platform_(platform), profile_(profile), main_menu_(MainMenu(profile)) {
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

Menu MainMenu(const AppProfile& profile) {
  Menu menu{"MAIN MENU",
            profile.main_menu_lines,
            {Opens('F', Application::kFileMenu),
             Opens('D', profile.display_menu ? *profile.display_menu : Application::kDisplayMenu),
             Opens('U', *profile.update_menu),
             {'P', [](Application& a) { a.PrintChoice(); }},
             {'Q', [](Application& a) { a.QuitApplication(); }}}};
  // An application without S)ort lists no S: the key does nothing there.
  if (!profile.sort.lines.empty())
    menu.choices.push_back({'S', [](Application& a) { a.RunMenu(SortMenu(a.profile().sort)); }});
  return menu;
}

void Application::MainMenuLoop() {
  while (data_.running) {
    bool acted = false;
    korveda::RunMenu(console(), kMenuArea, main_menu_, *this, &acted);
    // A menu left with a key it does not list changed only the menu area:
    // the page on the screen is the one it would be drawn as again.
    Redraw(acted);
  }
}

void Application::Redraw(bool page_changed) {
  KeepTopRowInRange();
  if (page_changed) ShowPage();
  ShowAppMainMenu();
  if (profile_.after_redraw) profile_.after_redraw(console(), data_);
}

void Application::KeepTopRowInRange() {
  if (data_.top_row < profile_.first_top_row) data_.top_row = profile_.last_top_row;
  if (data_.top_row > profile_.capacity) data_.top_row = profile_.first_top_row;
}

void Application::ShowAppMainMenu() { DrawMenu(console(), kMenuArea, main_menu_.title, main_menu_.lines); }

void Application::PressAnyKey() {
  console().BrightText();
  console().WriteText("Press any key ");
  console().ReadKeyStroke();
  console().NormalText();
}

char Application::RunMenu(const Menu& menu) { return korveda::RunMenu(console(), kMenuArea, menu, *this); }

}  // namespace korveda
