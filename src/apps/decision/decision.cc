// DECISION: a list of actions and tasks. The framework with its profile and
// its two update menus.
#include "apps/suite_apps.h"
#include "framework/application.h"

namespace korveda {

namespace {

// Describes DECISION to the framework as a profile of six text columns, with its limits, texts and
// two update menus. The enum gives each column its position, which the prompts, the sort keys and
// the lists in the profile share. Menu choices ask the prompts through the Application. Unlike an
// application with amounts, it sets no functions of its own for rows, files or totals.
enum Field { kReference, kTask, kFor, kBy, kCompleted, kWhen };

const FieldPrompt kReferencePrompt{{"Reference", 3}, kReference, {}};
const FieldPrompt kTaskPrompt{{"Task", 43}, kTask, {}};
const FieldPrompt kForPrompt{{"For", 5}, kFor, {}};
const FieldPrompt kByPrompt{{"By", 5}, kBy, {}};
// Takes one character although the column is 5 wide; the width makes room for the heading "(Y/.)".
const FieldPrompt kCompletedPrompt{{"Y/.", 1}, kCompleted, {}};
const FieldPrompt kWhenPrompt{{"Date", 9}, kWhen, {}};

const Menu kOtherUpdateMenu{"UPDATE MENU",
                            {"Y)/.      D)elete", "W)hen     M)enu", "N)ame"},
                            {{'Y', ChangeFieldAction(kCompletedPrompt)},
                             {'W', ChangeFieldAction(kWhenPrompt)},
                             {'N', [](Application& a) { a.ChangeName(); }},
                             {'D', [](Application& a) { a.DeleteRow(); }},
                             FirstPageChoice()}};

// There is no FirstPageChoice here; it stands in the menu that O opens, which must be defined
// before this one.
const Menu kUpdateMenu{"UPDATE MENU",
                       {"A)ll           F)or", "R)eference     B)y", "T)ask          O)ther"},
                       {{'A',
                         [](Application& a) {
                           // Asks for four of the six fields; completion and date are entered
                           // through the Y and W choices of the other menu.
                           a.EnterRow({kReferencePrompt, kTaskPrompt, kForPrompt, kByPrompt});
                         }},
                        {'R', ChangeFieldAction(kReferencePrompt)},
                        {'T', ChangeFieldAction(kTaskPrompt)},
                        {'F', ChangeFieldAction(kForPrompt)},
                        {'B', ChangeFieldAction(kByPrompt)},
                        Opens('O', kOtherUpdateMenu)}};

AppProfile MakeProfile() {
  AppProfile p;
  p.title = "DECISION";
  p.data_extension = ".ACT";
  p.backup_extension = ".AXT";
  // One width per column in enum order; "Ref " has 4 characters for a width of 3, which leaves a
  // blank between columns.
  p.text_widths = {3, 43, 5, 5, 5, 9};
  p.column_keys = {"ref", "task", "for", "by", "done", "when"};
  p.capacity = 180;
  p.page_rows = 15;
  p.first_top_row = 1;
  // Follows from the two limits above: 180 - 15 + 1 = 166, the top row of a page that ends at row
  // 180.
  p.last_top_row = 166;
  p.headings = {"Ref ", "Task or action to be completed              ", "For   ", "By    ", "(Y/.) ", "When"};
  p.main_menu_lines = {"F)ile        S)ort", "D)isplay     P)rint", "U)pdate      Q)uit"};
  p.help_lines = {"A decision making application...",
                  "",
                  "",
                  "The following designations have been used:",
                  "",
                  "    Ref   - refers to the project or type of activity",
                  "    Task  - refers to the action or activity",
                  "    For   - refers to the person requiring the task",
                  "    By    - refers to who will do the task",
                  "    (Y/.) - refers to the task having been completed",
                  "    When  - refers to the completion date"};
  // Each key names the column to sort by; kWhen has none, so the date is not offered.
  p.sort = {{"R)eference     B)y", "T)ask          Y)/.", "F)or           M)enu"},
            {{'R', kReference}, {'T', kTask}, {'F', kFor}, {'B', kBy}, {'Y', kCompleted}},
            43,
            "Sort Up/Down (u/d)"};
  p.update_menu = &kUpdateMenu;
  return p;
}

}  // namespace

const AppProfile& DecisionProfile() {
  static const AppProfile profile = MakeProfile();
  return profile;
}

}  // namespace korveda
