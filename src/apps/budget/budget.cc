// BUDGET: the purchases of one project with four money amounts each and the
// totals of those columns. The framework with its profile, its amount lines
// in the data file and on the page, its update menus and its totals.
#include "apps/budget/totals.h"
#include "apps/suite_apps.h"
#include "framework/application.h"
#include "table/amount.h"
#include "table/data_file.h"

namespace korveda {

namespace {

// Describes one application to the framework as a single AppProfile: a table of four text columns
// followed by four amount columns. The prompts are taken from the column list by index, the menus
// are built from the prompts, and MakeProfile joins them to the functions that format, write and
// read a row. These constants are initialised from top to bottom, so each must stay below the ones
// it uses. BudgetProfile builds the profile on its first call and hands out the same object after
// that.
enum TextField { kRequisition, kGoods, kSupplier, kOrder };
/// The amounts follow the texts among the columns.
constexpr std::size_t kFirstAmount = 4;

// An amount is typed in up to seven characters and gets the same seven in the row line; the data
// file asks for six.
constexpr int kAmountEntryLength = 7;
constexpr int kFileAmountWidth = 6;
constexpr int kRowAmountWidth = 7;

// The texts, then the amounts in BudgetAmount's order; an amount's width is its entry's length.
const std::vector<Column> kColumns = {
    {.key = "reqn", .heading = "Reqn  ", .width = 5, .prompt = "Requisition", .sort_letter = 'R'},
    {.key = "goods", .heading = "Goods              ", .width = 18, .prompt = "Goods", .sort_letter = 'G'},
    {.key = "supplier", .heading = "Supplier   ", .width = 10, .prompt = "Supplier", .sort_letter = 'S'},
    {.key = "order", .heading = "Order ", .width = 6, .prompt = "Order", .sort_letter = 'O'},
    {.key = "est",
     .heading = "     Est",
     .width = kAmountEntryLength,
     .prompt = "Estimate",
     .kind = ColumnKind::Amount},
    {.key = "bud", .heading = "     Bud", .width = kAmountEntryLength, .prompt = "Budget", .kind = ColumnKind::Amount},
    {.key = "val", .heading = "     Val", .width = kAmountEntryLength, .prompt = "Value", .kind = ColumnKind::Amount},
    {.key = "rev",
     .heading = "     Rev",
     .width = kAmountEntryLength,
     .prompt = "Revision",
     .kind = ColumnKind::Amount},
};

// TextField's values are positions in kColumns, so a column moved there has to move in the enum
// too.
const FieldPrompt kRequisitionPrompt = ColumnPrompt(kColumns, kRequisition);
const FieldPrompt kGoodsPrompt = ColumnPrompt(kColumns, kGoods);
const FieldPrompt kSupplierPrompt = ColumnPrompt(kColumns, kSupplier);
const FieldPrompt kOrderPrompt = ColumnPrompt(kColumns, kOrder);
// An amount's column is its BudgetAmount value after the texts: kRevised is 3, so 4 + 3 = 7 picks
// "rev", the last of the eight.
const FieldPrompt kEstimatePrompt = ColumnPrompt(kColumns, kFirstAmount + kEstimate);
const FieldPrompt kBudgetPrompt = ColumnPrompt(kColumns, kFirstAmount + kBudget);
const FieldPrompt kValuePrompt = ColumnPrompt(kColumns, kFirstAmount + kValue);
const FieldPrompt kRevisedPrompt = ColumnPrompt(kColumns, kFirstAmount + kRevised);

// A whole row; the approved estimate is replaced only on a lower-case y.
void EnterBudgetRow(Application& app) {
  app.AskRowNumber();
  for (const FieldPrompt* prompt : {&kRequisitionPrompt, &kGoodsPrompt, &kSupplierPrompt, &kOrderPrompt})
    app.AskField(*prompt);
  // The question is written straight to the console, on the first line of the current window,
  // which is cleared so that no earlier text stays behind it.
  Console& console = app.console();
  console.MoveCursor(1, 1);
  console.ClearToLineEnd();
  console.WriteText("Change Estimate (y/n)? ");
  const Key key = console.ReadKeyStroke();
  // A capital Y, or a key that is not a character, skips the estimate and leaves it as it was; the
  // other three amounts are asked either way.
  if (key.kind == KeyKind::Char && key.text == "y") app.AskField(kEstimatePrompt);
  for (const FieldPrompt* prompt : {&kBudgetPrompt, &kValuePrompt, &kRevisedPrompt}) app.AskField(*prompt);
}

// A letter counts only within its own menu: R is the requisition here and the revision in
// kValuesMenu.
const Menu kHeadingsMenu{"UPDATE MENU",
                         {"R)equisition     O)rder", "G)oods           M)enu", "S)upplier"},
                         {{'R', ChangeFieldAction(kRequisitionPrompt)},
                          {'G', ChangeFieldAction(kGoodsPrompt)},
                          {'S', ChangeFieldAction(kSupplierPrompt)},
                          {'O', ChangeFieldAction(kOrderPrompt)},
                          FirstPageChoice()}};

const Menu kValuesMenu{"UPDATE MENU",
                       {"E)stimate     R)evison", "B)udget       M)enu", "V)alue"},
                       {{'E', ChangeFieldAction(kEstimatePrompt)},
                        {'B', ChangeFieldAction(kBudgetPrompt)},
                        {'V', ChangeFieldAction(kValuePrompt)},
                        {'R', ChangeFieldAction(kRevisedPrompt)},
                        FirstPageChoice()}};

// Whole-row entry has its own function because a question comes between its fields. The two
// sub-menus are defined above, since Opens takes them here.
const Menu kUpdateMenu{"UPDATE MENU",
                       {"A)ll          N)ame", "H)eadings     D)elete", "V)alues       M)enu"},
                       {{'A', EnterBudgetRow},
                        {'N', [](Application& a) { a.ChangeName(); }},
                        Opens('H', kHeadingsMenu),
                        Opens('V', kValuesMenu),
                        FirstPageChoice(),
                        {'D', [](Application& a) { a.DeleteRow(); }}}};

// The row line after its number, the same on screen and paper.
std::string BudgetRowText(const Row& row, const DataSet&, CellView) {
  // With every field at its width, the texts take 5 + 18 + 10 + 6 and four spaces, 43 in all, and
  // the amounts 4 x 8 = 32: 75 characters, within the 80 reserved.
  std::string line;
  line.reserve(kScreenColumns);
  for (const std::string& text : row.text) {
    line += text;
    line += ' ';
  }
  for (const Amount amount : row.amount) {
    line += FormatAmount(amount, kRowAmountWidth);
    line += ' ';
  }
  return line;
}

// One amount to a line, in the order of row.amount. ReadAmounts takes them back by position alone,
// so the two must change together.
void WriteAmounts(const Row& row, std::string& out) {
  for (const Amount amount : row.amount) {
    out += FormatAmount(amount, kFileAmountWidth);
    out += "\r\n";
  }
}

// Stores each amount in the row as soon as it is read. A token that ParseDecimal rejects ends the
// reading with false and undoes nothing: if the third is bad, the first two already hold the
// file's values and the last two are untouched.
bool ReadAmounts(LineReader& reader, Row& row) {
  for (Amount& amount : row.amount) {
    const std::string token = reader.NumberToken();
    // A file that ends early reads its missing numbers as 0.
    if (token.empty()) {
      amount = 0;
      continue;
    }
    const std::optional<Amount> value = ParseDecimal(token);
    if (!value) return false;
    amount = *value;
  }
  return true;
}

AppProfile MakeProfile() {
  AppProfile p;
  p.title = "BUDGET";
  p.data_extension = ".BUD";
  p.backup_extension = ".BXD";
  p.SetColumns(kColumns);
  p.capacity = 180;
  p.page_rows = 15;
  p.first_top_row = 1;
  // The last full page starts at 180 - 15 + 1 = 166 and shows rows 166 to 180; a new capacity or
  // page size needs this worked out again.
  p.last_top_row = 166;
  p.column_headings = 8;
  p.main_menu_lines = {"F)ile        S)ort", "D)isplay     P)rint", "U)pdate      Q)uit"};
  p.help_lines = {"A financial application...",
                  "",
                  "",
                  "The following method of cost control has been used:",
                  "",
                  "    Requisition - refers to the pre-order reference",
                  "    Estimate    - refers to the approved estimate",
                  "    Budget      - refers to the working budget",
                  "    Value       - refers to the original order value",
                  "    Revised     - refers to the latest order value"};
  p.quit_question = "Save data (y/n? ";
  // The letters offered are the sort_letter values in kColumns; the amounts have none, so they are
  // not offered.
  p.sort = {{"R)equisition     O)rder", "G)oods           M)enu", "S)upplier"}, "Sort Up/Down (u/d) "};
  p.print_ref_label = "File Ref: ";
  p.print_updated_label = "Updated: ";
  // The profile keeps only the address, so the menu has to outlive it, as a constant at namespace
  // scope does.
  p.update_menu = &kUpdateMenu;
  // T)his prints the table and the totals, M)enu nothing, any other key the
  // totals alone: the totals block ends every print-out.
  p.print_end = PrintTotals;
  p.row_text = BudgetRowText;
  p.after_redraw = ShowTotals;
  p.column_totals = LabelledTotals;
  p.write_amounts = WriteAmounts;
  p.read_amounts = ReadAmounts;
  return p;
}

}  // namespace

// The first call must come after this file's constants are initialised; from another file's static
// initialiser it could find kColumns still empty.
const AppProfile& BudgetProfile() {
  static const AppProfile profile = MakeProfile();
  return profile;
}

}  // namespace korveda
