/*
 * Runs the program's outer loop: paint the title screen, read a menu key, run what it stands for,
 * then paint everything again. RunSuite owns the quit flag and lends it by reference to the menu
 * table, whose Q entry passes it to ShowClosingMessage; SuiteMainMenu tests it after each round.
 * The applications come in as a callable, so the same loop can drive replacements.
 */
#include "shell/suite.h"

#include "apps/suite_apps.h"
#include "framework/application.h"
#include "shell/about.h"
#include "shell/shell_windows.h"

namespace korveda {

namespace {

// One row of 23 columns, 58 to 80. The notice has 18 characters, which leaves room for four more.
constexpr Area kNoticeLine{58, 25, 80, 25};
// Rows 21 and 22 also belong to kSuiteMenuArea, so the menu has to be drawn after the title text.
constexpr Area kTitleTextArea{5, 1, 75, 22};

// At most 22 characters: a 23rd would fill the window's only line and scroll it away.
constexpr const char* kNotice = "MIT licence - free";

}  // namespace

// The profile is fetched when an application is started, not when this callable is made.
SuiteApplications StandardApplications() {
  return [](Platform& platform, const SuiteApp& app) { RunApplication(platform, app.profile()); };
}

void ShowTitleScreen(Console& console) {
  console.SetWindow(kFullScreen);
  // An application may hand back with bright text still on; the repaint must
  // not leave the blank screen in it.
  console.NormalText();
  console.ClearWindow();

  // The notice goes out with WriteText because a line end in a window of one row would scroll the
  // text away.
  console.SetWindow(kNoticeLine);
  console.BrightText();
  console.WriteText(kNotice);
  console.NormalText();

  console.SetWindow(kTitleTextArea);
  console.BrightText();
  console.WriteLine("KORVEDA   version 1.1");
  console.NormalText();
  console.WriteLine();
  console.WriteLine("A complete set of applications for project control...");
  console.WriteLine();
  console.WriteLine();

  // The pieces run on into each other and wrap wherever the window's edge falls.
  console.WriteText("The program has been designed to cater for as many projects as ");
  console.WriteText("there isavailable disk space.  Past projects can be archived off ");
  console.WriteText("into another  directory should you wish.");
  // The first line end closes the wrapped paragraph, the second leaves an empty line below it.
  console.WriteLine();
  console.WriteLine();

  console.WriteText("For details about registration and the concept of shareware ");
  console.WriteText("select the 'ABOUT' option below:");
  console.WriteLine();
  console.WriteLine();

  console.WriteText("To select an option from any menu press the indicated key shown.");
  console.WriteText("  For  example, press [a] - for the A)bout option.  You ");
  console.WriteText("can use upper or lowercase letters.  To add new data into any ");
  console.WriteText("application you first type the data then press the [Enter] key.");
}

namespace {

constexpr std::string_view kSuiteMenuTitle = "MAIN MENU";
// Shared by SuiteMenuTable and ShowSuiteMenu, so both show the same text. The letters are not
// derived from kSuiteApps: a changed application key must be changed here too.
const std::vector<std::string_view> kSuiteMenuLines{"A)bout        R)egister", "B)udget       D)ecision",
                                                    "S)chedule     Q)uit"};

}  // namespace

// The table keeps a reference to quit_requested, which must therefore outlive it, but a copy of
// applications. Each application entry refers to its element of kSuiteApps itself, so the
// reference holds after the loop has ended.
MenuTable<Platform> SuiteMenuTable(const SuiteApplications& applications, bool& quit_requested) {
  MenuTable<Platform> menu{kSuiteMenuTitle,
                           kSuiteMenuLines,
                           {{'Q', [&quit_requested](Platform& p) { ShowClosingMessage(p.console, quit_requested); }},
                            {'A', [](Platform& p) { AboutMenu(p.console); }}}};
  for (const SuiteApp& app : kSuiteApps)
    menu.choices.push_back({app.key, [applications, &app](Platform& p) { applications(p, app); }});
  return menu;
}

void ShowSuiteMenu(Console& console) { DrawMenu(console, kSuiteMenuArea, kSuiteMenuTitle, kSuiteMenuLines); }

void ShowClosingMessage(Console& console, bool& quit_requested) {
  console.SetWindow(kSuiteMenuArea);
  console.ClearWindow();
  console.WriteLine();
  console.WriteLine("Program completed...");
  console.WriteLine("Thank you!");
  // Set before the wait, so the flag is already true if reading the key throws.
  quit_requested = true;
  console.WriteText("Press any key ");
  console.ReadKeyStroke();
}

void SuiteMainMenu(Platform& platform, const SuiteApplications& applications, bool& quit_requested) {
  Console& console = platform.console;
  const MenuTable<Platform> menu = SuiteMenuTable(applications, quit_requested);
  for (;;) {
    RunMenu(console, kSuiteMenuArea, menu, platform);
    // Whatever ran, it handed back a screen of its own: repaint all of it.
    ShowTitleScreen(console);
    ShowSuiteMenu(console);
    // Tested after the repaint, so the Q key gets one as well. RunSuite then wipes that screen.
    if (quit_requested) return;
  }
}

int RunSuite(Platform& platform) { return RunSuite(platform, StandardApplications()); }

int RunSuite(Platform& platform, const SuiteApplications& applications) {
  Console& console = platform.console;
  console.SetWindow(kFullScreen);
  console.ClearWindow();
  ShowTitleScreen(console);
  bool quit_requested = false;
  SuiteMainMenu(platform, applications, quit_requested);
  // The menu leaves a smaller window current, so the full screen is set again before clearing. An
  // exception from the loop skips this last clearing.
  console.SetWindow(kFullScreen);
  console.ClearWindow();
  return 0;
}

}  // namespace korveda
