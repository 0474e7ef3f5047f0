// A menu as data: a bright title, its choice lines, and what each key does,
// drawn in its area by one function that reads one key and dispatches. The
// shell's menus run on the Platform or the Console, an application's on the
// Application.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "console/area.h"
#include "console/console.h"

namespace korveda {

template <class Context>
struct MenuTable {
  struct Choice {
    /// The upper-case letter the menu's text shows before ")".
    char key;
    std::function<void(Context&)> action;
    /// Opens that menu in the same area instead of running an action.
    const MenuTable* submenu = nullptr;
  };

  std::string_view title;
  std::vector<std::string_view> lines;
  std::vector<Choice> choices;
  /// Runs on a key that no choice has; such a key does nothing when empty.
  std::function<void(Context&)> otherwise = {};
};

/// A choice that opens another menu.
template <class Context>
typename MenuTable<Context>::Choice Opens(char key, const MenuTable<Context>& submenu) {
  return {key, {}, &submenu};
}

/// Clears the area and draws the bright title, then the lines; the cursor
/// waits one blank after the title.
void DrawMenu(Console& console, const Area& area, std::string_view title, const std::vector<std::string_view>& lines);

/// Draws the menu, reads one key and runs its choice (or opens its submenu);
/// returns the key in upper case. `acted`, when given, is set when an action
/// ran: otherwise only menus were drawn in the area, and nothing else changed.
template <class Context>
char RunMenu(Console& console, const Area& area, const MenuTable<Context>& menu, Context& context,
             bool* acted = nullptr) {
  DrawMenu(console, area, menu.title, menu.lines);
  const char key = UpperCase(console.ReadKeyStroke());
  for (const auto& choice : menu.choices) {
    if (choice.key != key) continue;
    if (choice.submenu) {
      RunMenu(console, area, *choice.submenu, context, acted);
    } else {
      if (acted) *acted = true;
      choice.action(context);
    }
    return key;
  }
  if (menu.otherwise) {
    if (acted) *acted = true;
    menu.otherwise(context);
  }
  return key;
}

}  // namespace korveda
