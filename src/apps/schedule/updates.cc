// The update menus: row fields, grid codes, rows and columns moved with their
// cells, the name and the key texts.
#include "apps/schedule/schedule.h"
#include "base/utf8.h"

namespace korveda::schedule {

namespace {

const FieldPrompt kReferencePrompt = ColumnPrompt(kTableColumns, kReference);
const FieldPrompt kActivityPrompt = ColumnPrompt(kTableColumns, kActivity);
const FieldPrompt kByPrompt = ColumnPrompt(kTableColumns, kBy);
const FieldPrompt kPercentPrompt = ColumnPrompt(kTableColumns, kPercent);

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

// One of the four row fields: the prompt on line 2 of the row prompt's
// window (screen rows 22 to 25), so a long entry scrolls that window.
Action ChangeRowField(const FieldPrompt& prompt) {
  return [&prompt](Application& app) {
    Console& console = app.console();
    app.AskRowNumber();
    app.SetWindow(kAfterPrompt);
    console.MoveCursor(1, 2);
    console.ClearToLineEnd();
    app.table().EnterText(app.current_row(), *prompt.text_field, Ask(console, prompt.prompt));
    // The Description prompt wraps onto line 3: both go with it.
    if (utf8::CharCount(prompt.prompt.Text()) > static_cast<std::size_t>(console.WindowWidth())) {
      console.MoveCursor(1, 2);
      console.ClearToLineEnd();
      console.MoveCursor(1, 3);
      console.ClearToLineEnd();
    }
  };
}

void AskColumn(Application& app, std::string_view heading) {
  Console& console = app.console();
  ScheduleState& state = State(app);
  app.SetWindow(kMenuArea);
  console.ClearWindow();
  app.table().data().update_date = console.TodayDate();
  app.table().MarkChanged();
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
  console.WriteNumber(app.current_row());
  console.WriteLine();
  const std::string code = Ask(console, {"Code", kCellWidth});
  app.table().row(app.current_row()).grid[static_cast<std::size_t>(State(app).current_column - 1)] = code;
}

void ChangeKeyTexts(Application& app) {
  Console& console = app.console();
  app.SetWindow(kMenuArea);
  console.ClearWindow();
  console.WriteLine("Change data");
  // Marked before the first text: input that ends part way keeps the texts typed so far.
  app.table().MarkChanged();
  DataSet& data = app.table().data();
  const auto width = static_cast<std::size_t>(app.profile().key_texts.width);
  for (int i = 1; i <= app.profile().key_texts.count; ++i) {
    console.MoveCursor(1, 2);
    console.WriteText("Key no: ");
    console.WriteNumber(i);
    console.WriteLine();
    data.key_texts[static_cast<std::size_t>(i - 1)] = utf8::PadTo(Ask(console, {"text", width}), width);
  }
  ShowKeyPanel(console, data);
}

void InsertRow(Application& app) {
  app.AskRowNumber(kInsertHeading);
  InsertRowAt(app.table(), app.current_row());
}

void CopyRow(Application& app) {
  Table& table = app.table();
  app.AskRowNumber(kCopyHeading);
  const int from = app.current_row();
  app.AskRowNumber(kCopyHeading);
  if (app.current_row() != from) table.row(app.current_row()) = table.row(from);
}

void InsertColumn(Application& app) {
  AskColumn(app, kInsertHeading);
  InsertColumnAt(app.table(), State(app).current_column);
}

void DeleteColumn(Application& app) {
  AskColumn(app, app.profile().delete_heading);
  DeleteColumnAt(app.table(), State(app).current_column);
}

const Menu kInsertMenu{
    "UPDATE MENU", {"C)olumn", "R)ow", "M)enu"}, {{'C', InsertColumn}, {'R', InsertRow}, FirstPageChoice()}};

const Menu kDeleteMenu{"UPDATE MENU",
                       {"C)olumn", "R)ow", "M)enu"},
                       {{'C', DeleteColumn}, {'R', [](Application& a) { a.DeleteRow(); }}, FirstPageChoice()}};

const Menu kOtherUpdateMenu{"UPDATE MENU",
                            {"I)nsert     N)ame", "D)elete     K)ey", "C)opy       M)enu"},
                            {Opens('I', kInsertMenu),
                             {'N', [](Application& a) { a.ChangeNameInMenuArea("Change data"); }},
                             Opens('D', kDeleteMenu),
                             {'K', ChangeKeyTexts},
                             {'C', CopyRow},
                             FirstPageChoice()}};

const Menu kRowFieldMenu{"UPDATE MENU",
                         {"R)eference       C)omplete %", "D)escription     M)enu", "B)y whom"},
                         {{'R', ChangeRowField(kReferencePrompt)},
                          {'D', ChangeRowField(kActivityPrompt)},
                          {'B', ChangeRowField(kByPrompt)},
                          {'C', ChangeRowField(kPercentPrompt)},
                          FirstPageChoice()}};

}  // namespace

const Menu kUpdateMenu{"UPDATE MENU",
                       {"H)eadings     M)enu", "S)chedule", "O)ther"},
                       {Opens('H', kRowFieldMenu), {'S', EnterCode}, Opens('O', kOtherUpdateMenu), FirstPageChoice()}};

}  // namespace korveda::schedule
