// The constant description of one application. The framework runs every
// application from its profile; an application adds code only where its
// behaviour truly differs, through the hooks at the end.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/menu.h"
#include "console/prompt.h"
#include "framework/areas.h"

namespace korveda {

class Application;
class Console;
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
  /// The text field the entry goes to (when store is not set).
  int field;
  /// Stores the entry some other way (an amount, for instance).
  std::function<void(Row&, const std::string&)> store;
};

/// A sort column: the menu letter and the text field it keys on.
struct SortColumn {
  char key;
  int field;
};

struct SortProfile {
  std::vector<std::string_view> lines;
  std::vector<SortColumn> columns;
  int key_width = 0;
  std::string_view direction_prompt;
};

/// Lines kept after the date: a fixed number of texts of one width.
struct ExtraLines {
  int count = 0;
  int width = 0;
  std::string_view placeholder;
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
  ExtraLines extra;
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

  // Hooks. Only update_menu is required; the others default to the framework's.
  const Menu* update_menu = nullptr;
  const Menu* display_menu = nullptr;
  const Menu* print_menu = nullptr;
  /// After the print menu on every key but M)enu (the closing lines of a print-out).
  Action print_end;
  /// The text of a row line after its number and blank, as on screen and
  /// paper; it may pad the row's fields in place, as the page does.
  std::function<std::string(Row&, const DataSet&)> row_text;
  /// Bright text after the column headings (SCHEDULE's grid letters).
  std::function<std::string(const DataSet&)> heading_tail;
  /// After the first page and after every main-menu action (BUDGET's totals).
  Panel after_redraw;
  /// Panels shown at start, after a successful load or restore and after New data.
  Panel show_panels;
  /// The row's data-file lines beyond its text fields, and reading them back.
  std::function<void(const Row&, std::string& out)> write_row_extra;
  std::function<bool(class LineReader&, Row&)> read_row_extra;
  std::function<std::unique_ptr<AppState>()> make_state;
};

}  // namespace korveda
