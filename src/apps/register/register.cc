// REGISTER: a project's drawing register. The framework with its profile, its
// update menu and three sub-menus.
#include "apps/suite_apps.h"
#include "framework/application.h"

namespace korveda {

namespace {

// Describes a table of six text columns to the framework, with an update menu that leads to three
// smaller ones. The enum, kColumns and the prompts are tied by position: a prompt is the column at
// its enum value. MakeProfile gathers the columns, menus, texts and limits, and RegisterProfile
// returns the single profile made from them. The names are local to this file, so the same ones
// can be used by other applications.
enum Field { kReference, kNumber, kRevision, kDescription, kIssueDate, kIssuedTo };

// The revision, date and issue columns have no sort letter, so D can stand for the description
// alone when sorting.
const std::vector<Column> kColumns = {
    {.key = "ref", .heading = "Ref ", .width = 3, .prompt = "Reference", .sort_letter = 'R'},
    {.key = "number", .heading = "Number   ", .width = 8, .prompt = "Number", .sort_letter = 'N'},
    {.key = "rev", .heading = "Rev ", .width = 3, .prompt = "Revision"},
    {.key = "description",
     .heading = "Description                    ",
     .width = 30,
     .prompt = "Description",
     .sort_letter = 'D'},
    {.key = "date", .heading = "Date      ", .width = 9, .prompt = "Date"},
    {.key = "issued", .heading = "Issued to", .width = 17, .prompt = "Issued to"},
};

const FieldPrompt kReferencePrompt = ColumnPrompt(kColumns, kReference);
const FieldPrompt kNumberPrompt = ColumnPrompt(kColumns, kNumber);
const FieldPrompt kRevisionPrompt = ColumnPrompt(kColumns, kRevision);
const FieldPrompt kDescriptionPrompt = ColumnPrompt(kColumns, kDescription);
const FieldPrompt kIssueDatePrompt = ColumnPrompt(kColumns, kIssueDate);
const FieldPrompt kIssuedToPrompt = ColumnPrompt(kColumns, kIssuedTo);

// These three fields are also the ones the table can be sorted by.
const Menu kDrawingMenu{"UPDATE MENU",
                        {"R)eference       M)enu", "N)umber", "D)escription"},
                        {{'R', ChangeFieldAction(kReferencePrompt)},
                         {'N', ChangeFieldAction(kNumberPrompt)},
                         {'D', ChangeFieldAction(kDescriptionPrompt)},
                         FirstPageChoice()}};

// D is the date here, the description in kDrawingMenu, a row deletion in kOtherUpdateMenu and the
// way into kDrawingMenu from kUpdateMenu; check the menu before moving a letter.
const Menu kIssueMenu{"UPDATE MENU",
                      {"R)evision      M)enu", "D)ate", "I)ssued to"},
                      {{'R', ChangeFieldAction(kRevisionPrompt)},
                       {'D', ChangeFieldAction(kIssueDatePrompt)},
                       {'I', ChangeFieldAction(kIssuedToPrompt)},
                       FirstPageChoice()}};

// The name is changed through ChangeNameInMenuArea, which is given its own message, while deletion
// is the framework's plain DeleteRow.
const Menu kOtherUpdateMenu{"UPDATE MENU",
                            {"N)ame", "D)elete", "M)enu"},
                            {{'N', [](Application& a) { a.ChangeNameInMenuArea("Updating data..."); }},
                             {'D', [](Application& a) { a.DeleteRow(); }},
                             FirstPageChoice()}};

// The sub-menus stand above this one because Opens takes them while it is being initialised.
const Menu kUpdateMenu{"UPDATE MENU",
                       {"A)ll         O)ther", "D)rawing     M)enu", "I)ssued"},
                       {{'A',
                         [](Application& a) {
                           // A whole row asks for all six fields, listed in column order; a column
                           // added to the table has to be added here as well.
                           a.EnterRow({kReferencePrompt, kNumberPrompt, kRevisionPrompt, kDescriptionPrompt,
                                       kIssueDatePrompt, kIssuedToPrompt});
                         }},
                        Opens('D', kDrawingMenu),
                        Opens('I', kIssueMenu),
                        Opens('O', kOtherUpdateMenu),
                        FirstPageChoice()}};

AppProfile MakeProfile() {
  AppProfile p;
  p.title = "REGISTER";
  p.data_extension = ".REG";
  p.backup_extension = ".RXG";
  p.SetColumns(kColumns);
  p.capacity = 180;
  p.page_rows = 15;
  p.first_top_row = 1;
  // Row 166 is the highest top row that still fills a page: 166 + 15 - 1 = 180, the capacity.
  p.last_top_row = 166;
  p.main_menu_lines = {"F)ile        S)ort", "D)isplay     P)rint", "U)pdate      Q)uit"};
  p.help_lines = {"A drawing records application...",
                  "",
                  "",
                  "The following designations have been used:",
                  "",
                  "    Ref         - refers to the type of the drawing, if needed",
                  "    Number      - refers to the drawing number",
                  "    Rev         - refers to the latest drawing revision",
                  "    Description - refers to the title of the drawing",
                  "    Date        - refers to the date of issue",
                  "    Issued to   - refers to the issue list"};
  // Each letter here needs its sort_letter in kColumns, apart from M, which leaves the menu.
  p.sort = {{"R)eference       M)enu", "N)umber", "D)escription"}, "Sort Up/Down (u/d) "};
  p.update_menu = &kUpdateMenu;
  return p;
}

}  // namespace

// The profile is made on the first call and never rebuilt, so every caller gets the same object.
const AppProfile& RegisterProfile() {
  static const AppProfile profile = MakeProfile();
  return profile;
}

}  // namespace korveda
