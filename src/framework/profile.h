// The constant description of one application. The framework runs every
// application from its profile; an application adds code only where its
// behaviour truly differs, through the hooks at the end.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/menu.h"
#include "console/prompt.h"
#include "framework/areas.h"

namespace korveda {

class Application;
class Console;
class PrintOut;
class Table;
struct DataSet;
struct Row;

using Action = std::function<void(Application&)>;
/// A panel beside the page: it reads the table and draws.
using Panel = std::function<void(Console&, const DataSet&)>;

/// An application's menus, drawn in the MenuArea.
using Menu = MenuTable<Application>;

/// One field's entry prompt and where its entry goes.
struct FieldPrompt {
  Prompt prompt;
  /// The text field the entry goes to; none where `store` takes it.
  std::optional<std::size_t> text_field;
  /// Stores the entry some other way (an amount, for instance).
  std::function<void(Row&, const std::string&)> store;
};

/// A sort column: the menu letter and the text field it keys on.
struct SortColumn {
  char key;
  std::size_t field;
};

struct SortProfile {
  std::vector<std::string_view> lines;
  std::vector<SortColumn> columns;
  int key_width = 0;
  std::string_view direction_prompt;
};

/// SCHEDULE's key: a fixed number of legend texts of one width, kept after the date.
struct KeyTexts {
  int count = 0;
  int width = 0;
  std::string_view placeholder;
};

/// What a print menu's key asks for.
enum class PrintChoice {
  /// The table (SCHEDULE: the half of the grid on the page).
  ThisTable,
  /// SCHEDULE's whole grid in condensed print.
  FullGrid,
  /// Any key of the print menu but M)enu that names no print-out: its closing lines alone.
  ClosingLinesOnly,
};

struct PrintKey {
  char key;
  PrintChoice choice;
};

/// One of the totals an application shows beside its page and prints after its rows.
struct ColumnTotal {
  std::string_view label;
  double amount = 0;
};

/// State an application keeps beside the framework's (discarded with the data set).
struct AppState {
  virtual ~AppState() = default;
};

struct AppProfile {
  std::string_view title;
  std::string_view data_extension;
  std::string_view backup_extension;
  /// Widths of the row's text fields, in screen, file and paper order.
  std::vector<int> text_widths;
  /// Numbers and grid cells a row holds beside its texts.
  int amount_count = 0;
  int cell_count = 0;
  std::string_view cell_placeholder = ". ";
  /// A grid cell's width, and the label of each grid column in order ("A" to "Z", "0" to "9").
  int cell_width = 0;
  std::string_view cell_labels;
  /// Short lower-case names of the texts and then the amounts, in screen
  /// order, for the command line: stable whatever the headings say.
  std::vector<std::string_view> column_keys;
  int capacity = 0;
  int page_rows = 0;
  /// The first and last top rows of the paged display.
  int first_top_row = 1;
  int last_top_row = 1;
  std::vector<std::string_view> headings;
  std::vector<std::string_view> main_menu_lines;
  std::vector<std::string_view> help_lines;
  std::string_view backup_question = "Backup data (y/n)? ";
  std::string_view clear_question = "Save data (y/n)? ";
  std::string_view quit_question = "Save data (y/n)? ";
  /// An empty SortProfile (no lines) means the application has no S)ort.
  SortProfile sort;
  KeyTexts key_texts;
  /// The title line of a print-out is the title; these open the file line.
  std::string_view print_ref_label = "FILE REF: ";
  std::string_view print_updated_label = "Updated... ";
  /// Number of headings that make up the column heading line.
  int column_headings = 0;
  /// Rows 1 to fixed_rows stand on the page above the rows paged from TopRow.
  int fixed_rows = 0;
  /// The heading lines of the row prompt when a field changes and when a row is deleted.
  std::string_view change_heading = "Updating data...";
  std::string_view delete_heading = "Delete row of data";
  /// The window the row prompt leaves current once it has its number.
  Area row_prompt_window = kPromptArea;

  /// The print menu's lines and its keys that name a print-out; M)enu leaves it.
  std::vector<std::string_view> print_menu_lines = {"T)his", "M)enu"};
  std::vector<PrintKey> print_keys = {{'T', PrintChoice::ThisTable}};

  // Hooks. Only update_menu is required; the others default to the framework's.
  const Menu* update_menu = nullptr;
  const Menu* display_menu = nullptr;
  /// The header and rows of a print-out (the framework's: every row, the
  /// header again on a new page after each 50).
  std::function<void(PrintOut&, Table&, PrintChoice)> print_rows;
  /// The closing lines of every print-out, also one that printed no rows
  /// (the framework's: the form feed that ends it).
  std::function<void(PrintOut&, const Table&)> print_end;
  /// The text of a row line after its number and blank, as on screen and
  /// paper; it may pad the row's fields in place, as the page does.
  std::function<std::string(Row&, const DataSet&)> row_text;
  /// Bright text after the column headings (SCHEDULE's grid letters).
  std::function<std::string(const DataSet&)> heading_tail;
  /// After the first page and after every main-menu action (BUDGET's totals).
  Panel after_redraw;
  /// The totals that panel shows, for the command line (none by default).
  std::function<std::vector<ColumnTotal>(const DataSet&)> column_totals;
  /// Panels shown at start, after a successful load or restore and after New data.
  Panel show_panels;
  /// The row's amounts as data-file lines after its texts and grid, and reading them back.
  std::function<void(const Row&, std::string& out)> write_amounts;
  std::function<bool(class LineReader&, Row&)> read_amounts;
  std::function<std::unique_ptr<AppState>()> make_state;
};

}  // namespace korveda
