// The program shell: title screen, suite main menu, About pages, closing message.
#pragma once

#include <functional>

#include "apps/suite_apps.h"
#include "console/menu.h"
#include "framework/platform.h"

namespace korveda {

/// How the suite main menu starts an application: one blocking call.
using SuiteApplications = std::function<void(Platform&, const SuiteApp&)>;

/// The applications as they ship: each runs from its profile.
SuiteApplications StandardApplications();

/// Runs the program from its first screen to Q)uit; returns the exit code.
/// Throws InputEnded when the keys run out or the terminal goes away.
int RunSuite(Platform& platform);
/// The same with the applications behind B, S, R and D started another way.
int RunSuite(Platform& platform, const SuiteApplications& applications);

/// The suite main menu: each application, A)bout and Q)uit; Q)uit's closing
/// message sets quit_requested.
MenuTable<Platform> SuiteMenuTable(const SuiteApplications& applications, bool& quit_requested);

/// The parts RunSuite is made of.
void ShowTitleScreen(Console& console);
void ShowSuiteMenu(Console& console);
/// Shows the closing message, sets quit_requested and waits for one key.
void ShowClosingMessage(Console& console, bool& quit_requested);
/// Reads and dispatches menu keys until a key leaves quit_requested true;
/// the title screen and menu are redrawn after every key, that one included.
void SuiteMainMenu(Platform& platform, const SuiteApplications& applications, bool& quit_requested);

}  // namespace korveda
