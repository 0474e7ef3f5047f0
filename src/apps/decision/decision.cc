// DECISION: a list of actions and tasks. The framework with its profile and
// its two update menus.
#include "apps/suite_apps.h"
#include "framework/application.h"

namespace korveda {

namespace {

// Describes an application of six text columns to the framework, without row or file functions of
// its own. The enum gives each column's position in kColumns, the prompts are looked up by it, and
// the two menus attach the prompts to keys. MakeProfile collects all this, and DecisionProfile
// keeps the one copy that callers share. The constants depend on those above them, so their order
// matters.
enum Field { kReference, kTask, kFor, kBy, kCompleted, kWhen };

// Each heading but the last is one character longer than its column, which leaves room for the gap
// before the next: "Ref " is 4 over a width of 3.
const std::vector<Column> kColumns = {
    {.key = "ref", .heading = "Ref ", .width = 3, .prompt = "Reference", .sort_letter = 'R'},
    {.key = "task",
     .heading = "Task or action to be completed              ",
     .width = 43,
     .prompt = "Task",
     .sort_letter = 'T'},
    {.key = "for", .heading = "For   ", .width = 5, .prompt = "For", .sort_letter = 'F'},
    {.key = "by", .heading = "By    ", .width = 5, .prompt = "By", .sort_letter = 'B'},
    // Five wide under its heading; the entry takes one character.
    {.key = "done", .heading = "(Y/.) ", .width = 5, .prompt = "Y/.", .entry_width = 1, .sort_letter = 'Y'},
    {.key = "when", .heading = "When", .width = 9, .prompt = "Date"},
};

const FieldPrompt kReferencePrompt = ColumnPrompt(kColumns, kReference);
const FieldPrompt kTaskPrompt = ColumnPrompt(kColumns, kTask);
const FieldPrompt kForPrompt = ColumnPrompt(kColumns, kFor);
const FieldPrompt kByPrompt = ColumnPrompt(kColumns, kBy);
const FieldPrompt kCompletedPrompt = ColumnPrompt(kColumns, kCompleted);
const FieldPrompt kWhenPrompt = ColumnPrompt(kColumns, kWhen);

// Holds the choices that do not fit the first update menu, among them the way back to the first
// page, which kUpdateMenu itself does not list.
const Menu kOtherUpdateMenu{"UPDATE MENU",
                            {"Y)/.      D)elete", "W)hen     M)enu", "N)ame"},
                            {{'Y', ChangeFieldAction(kCompletedPrompt)},
                             {'W', ChangeFieldAction(kWhenPrompt)},
                             {'N', [](Application& a) { a.ChangeName(); }},
                             {'D', [](Application& a) { a.DeleteRow(); }},
                             FirstPageChoice()}};

const Menu kUpdateMenu{"UPDATE MENU",
                       {"A)ll           F)or", "R)eference     B)y", "T)ask          O)ther"},
                       {{'A',
                         [](Application& a) {
                           // Only four of the six fields are asked for; completion and date are
                           // filled in later through kOtherUpdateMenu.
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
  p.SetColumns(kColumns);
  p.capacity = 180;
  p.page_rows = 15;
  p.first_top_row = 1;
  // 180 rows in pages of 15 put the last full page at 180 - 15 + 1 = 166.
  p.last_top_row = 166;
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
  // R, T, F, B and Y are the sort letters set in kColumns; the date column has none and so is
  // missing here.
  p.sort = {{"R)eference     B)y", "T)ask          Y)/.", "F)or           M)enu"}, "Sort Up/Down (u/d)"};
  p.update_menu = &kUpdateMenu;
  return p;
}

}  // namespace

// Built once, on the first call; the reference stays valid until the program ends.
const AppProfile& DecisionProfile() {
  static const AppProfile profile = MakeProfile();
  return profile;
}

}  // namespace korveda
