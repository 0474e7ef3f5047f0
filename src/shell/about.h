// The About menu and its information pages: the applications and the terms
// the suite is issued under.
#pragma once

#include "console/console.h"
#include "console/menu.h"

namespace korveda {

/// The About menu: A)pplications, C)opyright, S)hareware, W)arranty, R)egistration, M)enu.
const MenuTable<Console>& AboutMenuTable();

/// Reads one key in the About menu and shows at most one page; does not repeat.
void AboutMenu(Console& console);

/// Each page waits for one key. The terms pages clear the lower screen after
/// it; the applications page leaves itself for the shell to repaint.
void ShowApplicationsPage(Console& console);
void ShowCopyrightPage(Console& console);
void ShowWarrantyPage(Console& console);
void ShowSharewarePage(Console& console);
void ShowRegistrationPage(Console& console);

}  // namespace korveda
