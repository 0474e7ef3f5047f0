// REGISTER: a project's drawing register. The framework with its profile, its
// update menu and three sub-menus.
#include "apps/suite_apps.h"
#include "framework/application.h"

namespace korveda {

namespace {

// The numeric values pick a row's text fields, so the order must match the lists text_widths,
// column_keys and headings in MakeProfile: kNumber is 1 and its width there is 8. A new field goes
// in at the same place in each of them.
enum Field { kReference, kNumber, kRevision, kDescription, kIssueDate, kIssuedTo };

// The lengths in these prompts repeat text_widths in MakeProfile, field by field (3, 8, 3, 30, 9,
// 17), so a width has to be changed in both places. The prompts stand above the menus because
// objects at namespace scope are initialised in the order they are defined in a file.
const FieldPrompt kReferencePrompt{{"Reference", 3}, kReference, {}};
const FieldPrompt kNumberPrompt{{"Number", 8}, kNumber, {}};
const FieldPrompt kRevisionPrompt{{"Revision", 3}, kRevision, {}};
const FieldPrompt kDescriptionPrompt{{"Description", 30}, kDescription, {}};
const FieldPrompt kIssueDatePrompt{{"Date", 9}, kIssueDate, {}};
const FieldPrompt kIssuedToPrompt{{"Issued to", 17}, kIssuedTo, {}};

const Menu kDrawingMenu{"UPDATE MENU",
                        {"R)eference       M)enu", "N)umber", "D)escription"},
                        {{'R', ChangeFieldAction(kReferencePrompt)},
                         {'N', ChangeFieldAction(kNumberPrompt)},
                         {'D', ChangeFieldAction(kDescriptionPrompt)},
                         FirstPageChoice()}};

const Menu kIssueMenu{"UPDATE MENU",
                      {"R)evision      M)enu", "D)ate", "I)ssued to"},
                      {{'R', ChangeFieldAction(kRevisionPrompt)},
                       {'D', ChangeFieldAction(kIssueDatePrompt)},
                       {'I', ChangeFieldAction(kIssuedToPrompt)},
                       FirstPageChoice()}};

const Menu kOtherUpdateMenu{"UPDATE MENU",
                            {"N)ame", "D)elete", "M)enu"},
                            {{'N', [](Application& a) { a.ChangeNameInMenuArea("Updating data..."); }},
                             {'D', [](Application& a) { a.DeleteRow(); }},
                             FirstPageChoice()}};

// Opens takes the sub-menus defined above, so this menu has to come after them.
const Menu kUpdateMenu{"UPDATE MENU",
                       {"A)ll         O)ther", "D)rawing     M)enu", "I)ssued"},
                       {{'A',
                         [](Application& a) {
                           // The braces list the prompts in Field order, which is also the order
                           // of the columns on the page.
                           a.EnterRow({kReferencePrompt, kNumberPrompt, kRevisionPrompt, kDescriptionPrompt,
                                       kIssueDatePrompt, kIssuedToPrompt});
                         }},
                        Opens('D', kDrawingMenu),
                        Opens('I', kIssueMenu),
                        Opens('O', kOtherUpdateMenu),
                        FirstPageChoice()}};

AppProfile MakeProfile() {
  // The six entries of the width, key and heading lists belong together by position. Each heading
  // but the last is its field's width plus the blank between columns: "Number   " has 9 characters
  // for a width of 8.
  AppProfile p;
  p.title = "REGISTER";
  p.data_extension = ".REG";
  p.backup_extension = ".RXG";
  p.text_widths = {3, 8, 3, 30, 9, 17};
  p.column_keys = {"ref", "number", "rev", "description", "date", "issued"};
  p.capacity = 180;
  p.page_rows = 15;
  p.first_top_row = 1;
  // The last page is a full one: rows 166 to 180 are the 15 of page_rows and end at the capacity.
  // A change to either number changes this one too.
  p.last_top_row = 166;
  p.headings = {"Ref ", "Number   ", "Rev ", "Description                    ", "Date      ", "Issued to"};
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
  // The letters in the menu lines and the keys of the second list must agree, since the lines are
  // mere text. R, N and D each name the Field to sort by.
  p.sort = {{"R)eference       M)enu", "N)umber", "D)escription"},
            {{'R', kReference}, {'N', kNumber}, {'D', kDescription}},
            30,
            "Sort Up/Down (u/d) "};
  p.update_menu = &kUpdateMenu;
  return p;
}

}  // namespace

const AppProfile& RegisterProfile() {
  // Built on the first call and kept until the program ends, so each call returns the same object
  // and its address can stand for the application.
  static const AppProfile profile = MakeProfile();
  return profile;
}

}  // namespace korveda
