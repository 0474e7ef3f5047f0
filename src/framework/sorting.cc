// The sort menu and the sort itself: a stable insertion sort on one text field.
#include "console/utf8.h"
#include "framework/application.h"

namespace korveda {

Menu SortMenu(const SortProfile& sort) {
  Menu menu{"SORT MENU", sort.lines, {{'M', [](Application& a) { a.GoToFirstPage(); }}}};
  for (const SortColumn& column : sort.columns)
    menu.choices.push_back({column.key, [field = column.field](Application& a) { a.SortBy(field); }});
  // A letter that names no column still asks the direction, and sorts nothing.
  menu.otherwise = [](Application& a) { a.SortBy(-1); };
  return menu;
}

void Application::SortBy(int field) {
  if (field >= 0) FormSortKeys(field);
  console().BrightText();
  console().ClearWindow();
  console().WriteText(profile_.sort.direction_prompt);
  console().NormalText();
  const bool ascending = UpperCase(console().ReadKeyStroke()) == 'U';
  console().WriteText("Sorting data... ");
  if (field >= 0) SortRows(ascending);
}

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
    row(0) = row(i);
    std::string key = keys[static_cast<std::size_t>(i)];
    int j = i;
    auto out_of_order = [&](const std::string& other) { return ascending ? other > key : other < key; };
    while (j > 1 && out_of_order(keys[static_cast<std::size_t>(j - 1)])) {
      row(j) = row(j - 1);
      keys[static_cast<std::size_t>(j)] = keys[static_cast<std::size_t>(j - 1)];
      --j;
    }
    keys[static_cast<std::size_t>(j)] = key;
    row(j) = row(0);
  }
  MarkChanged();
}

}  // namespace korveda
