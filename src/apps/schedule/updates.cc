// The update menus: row fields, grid codes, rows and columns moved with their
// cells, the name and the key texts.
#include "apps/schedule/schedule.h"
#include "console/utf8.h"

namespace korveda::schedule {

namespace {

const FieldPrompt kReferencePrompt{{"Ref", 3}, kReference, {}};
const FieldPrompt kActivityPrompt{{"Description", 27}, kActivity, {}};
const FieldPrompt kByPrompt{{"By", 2}, kBy, {}};
const FieldPrompt kPercentPrompt{{"%", 3}, kPercent, {}};

// The heading lines of the prompts that insert and copy; those that change and
// delete are the profile's.
constexpr std::string_view kInsertHeading = "Insert data...";
constexpr std::string_view kCopyHeading = "Copy From/To...";

/// The column number of an entry: A to Z, then 0 to 9; 0 for anything else.
int ColumnOf(const std::string& entry) {
  if (entry.size() != 1) return 0;
  char c = entry[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  if (c >= '0' && c <= '9') return c - '0' + 27;
  return 0;
}

void AskColumn(Application& app, std::string_view heading) {
  Console& console = app.console();
  ScheduleState& state = State(app);
  app.SetWindow(kMenuArea);
  console.ClearWindow();
  app.data().update_date = console.TodayDate();
  app.MarkChanged();
  console.WriteLine(heading);
  for (;;) {
    state.current_column = ColumnOf(Ask(console, {"Column", 1}));
    if (state.current_column != 0) break;
    console.ClearWindow();
    console.WriteLine(heading);
  }
  app.ShowUpdatedHeader();
  app.SetWindow(kAfterPrompt);
}

void EnterCode(Application& app) {
  Console& console = app.console();
  app.AskRowNumber();
  AskColumn(app, app.profile().change_heading);
  console.WriteLine();
  console.WriteText("Row no: ");
  console.WriteNumber(app.data().current_row);
  console.WriteLine();
  const std::string code = Ask(console, {"Code", kCellWidth});
  app.row(app.data().current_row).cell[static_cast<std::size_t>(State(app).current_column - 1)] = code;
}

void ChangeKeyTexts(Application& app) {
  Console& console = app.console();
  app.SetWindow(kMenuArea);
  console.ClearWindow();
  console.WriteLine("Change data");
  // Marked before the first text: input that ends part way keeps the texts typed so far.
  app.MarkChanged();
  const auto width = static_cast<std::size_t>(app.profile().extra.width);
  for (int i = 1; i <= app.profile().extra.count; ++i) {
    console.MoveCursor(1, 2);
    console.WriteText("Key no: ");
    console.WriteNumber(i);
    console.WriteLine();
    app.data().extra[static_cast<std::size_t>(i - 1)] = utf8::PadTo(Ask(console, {"text", width}), width);
  }
  ShowKeyPanel(console, app.data());
}

Row PaddedCells(Row row) {
  for (std::string& cell : row.cell) cell = utf8::PadTo(cell, kCellWidth);
  return row;
}

void InsertRow(Application& app) {
  DataSet& data = app.data();
  app.AskRowNumber(kInsertHeading);
  // A full table has no slot for the row pushed past its end: nothing moves.
  if (data.row_count >= kCapacity) return;
  ++data.row_count;
  for (int r = data.row_count; r > data.current_row; --r) app.row(r) = PaddedCells(app.row(r - 1));
  app.row(data.current_row) = PlaceholderRow(app.profile());
}

void CopyRow(Application& app) {
  app.AskRowNumber(kCopyHeading);
  const int from = app.data().current_row;
  app.AskRowNumber(kCopyHeading);
  if (app.data().current_row != from) app.row(app.data().current_row) = app.row(from);
}

void InsertColumn(Application& app) {
  AskColumn(app, kInsertHeading);
  const int at = State(app).current_column;
  for (int r = 1; r <= app.data().row_count; ++r) {
    auto& cells = app.row(r).cell;
    for (int c = kColumns; c > at; --c)
      cells[static_cast<std::size_t>(c - 1)] = utf8::PadTo(cells[static_cast<std::size_t>(c - 2)], kCellWidth);
    cells[static_cast<std::size_t>(at - 1)] = kDottedCell;
  }
}

void DeleteColumn(Application& app) {
  AskColumn(app, app.profile().delete_heading);
  const int at = State(app).current_column;
  for (int r = 1; r <= app.data().row_count; ++r) {
    auto& cells = app.row(r).cell;
    for (int c = at; c < kColumns; ++c)
      cells[static_cast<std::size_t>(c - 1)] = utf8::PadTo(cells[static_cast<std::size_t>(c)], kCellWidth);
    cells[kColumns - 1] = kDottedCell;
  }
}

const Action kFirstPage = [](Application& app) { app.GoToFirstPage(); };

const Menu kInsertMenu{
    "UPDATE MENU", {"C)olumn", "R)ow", "M)enu"}, {{'C', InsertColumn}, {'R', InsertRow}, {'M', kFirstPage}}};

const Menu kDeleteMenu{"UPDATE MENU",
                       {"C)olumn", "R)ow", "M)enu"},
                       {{'C', DeleteColumn}, {'R', [](Application& a) { a.DeleteRow(); }}, {'M', kFirstPage}}};

const Menu kOtherUpdateMenu{"UPDATE MENU",
                            {"I)nsert     N)ame", "D)elete     K)ey", "C)opy       M)enu"},
                            {Opens('I', kInsertMenu),
                             {'N', [](Application& a) { a.ChangeNameInMenuArea("Change data"); }},
                             Opens('D', kDeleteMenu),
                             {'K', ChangeKeyTexts},
                             {'C', CopyRow},
                             {'M', kFirstPage}}};

const Menu kRowFieldMenu{"UPDATE MENU",
                         {"R)eference       C)omplete %", "D)escription     M)enu", "B)y whom"},
                         {{'R', ChangeFieldAction(kReferencePrompt)},
                          {'D', ChangeFieldAction(kActivityPrompt)},
                          {'B', ChangeFieldAction(kByPrompt)},
                          {'C', ChangeFieldAction(kPercentPrompt)},
                          {'M', kFirstPage}}};

}  // namespace

const Menu kUpdateMenu{"UPDATE MENU",
                       {"H)eadings     M)enu", "S)chedule", "O)ther"},
                       {Opens('H', kRowFieldMenu), {'S', EnterCode}, Opens('O', kOtherUpdateMenu), {'M', kFirstPage}}};

}  // namespace korveda::schedule
