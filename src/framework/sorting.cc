// The sort menu and its direction question; the sort itself is the table's.
#include "framework/application.h"

namespace korveda {

Menu SortMenu(const AppProfile& profile) {
  Menu menu{"SORT MENU", profile.sort.lines, {FirstPageChoice()}};
  for (const SortColumn& column : profile.sort_columns)
    menu.choices.push_back({column.key, [field = column.field](Application& a) { a.SortBy(field); }});
  // A letter that names no column still asks the direction, and sorts nothing.
  menu.otherwise = [](Application& a) { a.SortBy(std::nullopt); };
  return menu;
}

void Application::SortBy(std::optional<std::size_t> field) {
  console().BrightText();
  console().ClearWindow();
  console().WriteText(profile_.sort.direction_prompt);
  console().NormalText();
  const bool ascending = UpperCase(console().ReadKeyStroke()) == 'U';
  console().WriteText("Sorting data... ");
  if (field) table_.SortOn(*field, ascending);
}

}  // namespace korveda
