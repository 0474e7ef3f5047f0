// The run of one application: its screens in order, the main menu loop, and
// the menus every screen of it is driven by.
#include "framework/application.h"

namespace korveda {

void RunApplication(Platform& platform, const AppProfile& profile) {
  Application app(platform, profile);
  app.Run();
}

Application::Application(Platform& platform, const AppProfile& profile)
    : platform_(platform),
      profile_(profile),
      main_menu_(MainMenu(profile)),
      print_menu_(PrintMenu(profile)),
      table_(profile),
      store_(platform.files, profile, &platform.notes, platform.rescue_directories) {
  if (profile.make_state) state_ = profile.make_state();
  // Each key may have changed the table: a crash at the next must find it ready to rescue.
  console().BeforeKeyWait([this] { store_.PrepareCrashRescue(table_); });
}

Application::~Application() { console().BeforeKeyWait({}); }

void Application::Run() {
  try {
    SetWindow(kFullScreen);
    console().ClearWindow();
    ShowHelpPage();
    ClearDataSet();
    ShowPanels();
    ShowTitleHeader();
    GoToFirstPage();
    ShowFileRefHeader();
    ShowPage();
    if (profile_.after_redraw) profile_.after_redraw(console(), table_.data());
    MainMenuLoop();
  } catch (...) {
    // The terminal hung up or went away, the program was told to end, or an
    // error ends the run: work that is not in its data file goes to a rescue
    // file beside it first.
    if (table_.data().unsaved) store_.Rescue(table_);
    throw;
  }
}

Menu::Choice FirstPageChoice() {
  return {'M', [](Application& a) { a.GoToFirstPage(); }};
}

Menu MainMenu(const AppProfile& profile) {
  Menu menu{"MAIN MENU",
            profile.main_menu_lines,
            {Opens('F', Application::kFileMenu),
             Opens('D', profile.display_menu ? *profile.display_menu : Application::kDisplayMenu),
             Opens('U', *profile.update_menu),
             {'P', [](Application& a) { a.PrintFromMenu(); }},
             {'Q', [](Application& a) { a.QuitApplication(); }}}};
  // An application without S)ort lists no S: the key does nothing there.
  if (!profile.sort.lines.empty())
    menu.choices.push_back({'S', [](Application& a) { a.RunMenu(SortMenu(a.profile())); }});
  return menu;
}

void Application::MainMenuLoop() {
  while (running_) {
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
  if (profile_.after_redraw) profile_.after_redraw(console(), table_.data());
}

void Application::KeepTopRowInRange() {
  int& top_row = top_row_;
  if (top_row < profile_.first_top_row) top_row = profile_.last_top_row;
  if (top_row > profile_.capacity) top_row = profile_.first_top_row;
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
