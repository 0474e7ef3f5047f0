// Every menu, of the shell and of each application, as its table: each "X)"
// its text shows has a choice, and each choice is shown in its text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "framework/application.h"
#include "shell/about.h"
#include "shell/suite.h"

namespace korveda {
namespace {

// The letters shown as "X)" at the start of a line or after a blank.
std::multiset<char> ShownKeys(const std::vector<std::string_view>& lines) {
  std::multiset<char> keys;
  for (std::string_view line : lines)
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
      if (line[i + 1] == ')' && (i == 0 || line[i - 1] == ' ')) keys.insert(line[i]);
  return keys;
}

// What is wrong with one menu and, through its submenus, the menus it opens;
// `titles` collects the titles of the menus seen.
template <class Context>
void Check(const MenuTable<Context>& menu, std::vector<std::string>& problems, std::multiset<std::string>& titles) {
  titles.insert(std::string(menu.title));
  const std::string where = std::string(menu.title) + " (" + std::string(menu.lines.empty() ? "" : menu.lines[0]) + ")";
  const std::multiset<char> shown = ShownKeys(menu.lines);
  std::multiset<char> chosen;
  for (const auto& choice : menu.choices) {
    chosen.insert(choice.key);
    if (!shown.count(choice.key)) problems.push_back(where + ": choice " + choice.key + " is not in the text");
    if (!choice.action && !choice.submenu) problems.push_back(where + ": choice " + choice.key + " does nothing");
    if (choice.submenu) Check(*choice.submenu, problems, titles);
  }
  for (char key : shown)
    if (!chosen.count(key)) problems.push_back(where + ": " + key + ") has no choice");
  for (char key : std::set<char>(chosen.begin(), chosen.end()))
    if (chosen.count(key) > 1 || shown.count(key) > 1) problems.push_back(where + ": " + key + " twice");
}

std::string Joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

TEST(MenuTables, EveryApplicationMenuShowsExactlyItsChoices) {
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile* profile = &app.profile();
    SCOPED_TRACE(std::string(profile->title));
    std::vector<std::string> problems;
    std::multiset<std::string> titles;
    Check(MainMenu(*profile), problems, titles);
    Check(PrintMenu(*profile), problems, titles);
    if (!profile->sort.lines.empty()) Check(SortMenu(*profile), problems, titles);
    EXPECT_EQ(Joined(problems), "");
    for (const char* title : {"MAIN MENU", "FILE MENU", "DISPLAY MENU", "UPDATE MENU", "PRINT MENU"})
      EXPECT_TRUE(titles.count(title)) << title;
    // Each application has an update menu with at least one menu below it.
    EXPECT_GE(titles.count("UPDATE MENU"), 2u);
    EXPECT_EQ(titles.count("SORT MENU"), profile->sort.lines.empty() ? 0u : 1u);
  }
}

TEST(MenuTables, TheMainMenuHasSortExactlyWhereTheProfileSorts) {
  for (const SuiteApp& app : kSuiteApps) {
    const AppProfile* profile = &app.profile();
    SCOPED_TRACE(std::string(profile->title));
    const Menu menu = MainMenu(*profile);
    bool has_sort = false;
    for (const Menu::Choice& choice : menu.choices) has_sort = has_sort || choice.key == 'S';
    EXPECT_EQ(has_sort, !profile->sort.lines.empty());
  }
}

TEST(MenuTables, TheShellMenusShowExactlyTheirChoices) {
  bool quit_requested = false;
  std::vector<std::string> problems;
  std::multiset<std::string> titles;
  Check(SuiteMenuTable(StandardApplications(), quit_requested), problems, titles);
  Check(AboutMenuTable(), problems, titles);
  EXPECT_EQ(Joined(problems), "");
  EXPECT_EQ(titles, (std::multiset<std::string>{"MAIN MENU", "ABOUT MENU"}));
}

TEST(MenuTables, TheCheckFindsAKeyWithoutChoiceAndAChoiceWithoutText) {
  const MenuTable<int> menu{
      "TEST MENU", {"A)dd      M)enu", "Q)uit"}, {{'A', [](int&) {}}, {'M', [](int&) {}}, {'X', [](int&) {}}}};
  std::vector<std::string> problems;
  std::multiset<std::string> titles;
  Check(menu, problems, titles);
  EXPECT_EQ(Joined(problems),
            "TEST MENU (A)dd      M)enu): choice X is not in the text\n"
            "TEST MENU (A)dd      M)enu): Q) has no choice\n");
}

}  // namespace
}  // namespace korveda
