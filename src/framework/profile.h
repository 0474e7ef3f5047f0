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
#include "table/table_schema.h"

namespace korveda {

class Application;
class Console;
struct DataSet;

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

/// The entry prompt of column `index` of the list: a text's entry goes to
/// its field, an amount's is read as money, its grouping commas not counted.
FieldPrompt ColumnPrompt(const std::vector<Column>& columns, std::size_t index);

struct SortProfile {
  std::vector<std::string_view> lines;
  std::string_view direction_prompt;
};

struct PrintKey {
  char key;
  PrintChoice choice;
};

/// State an application keeps beside the framework's screen state (made anew with every fresh table).
struct AppState {
  virtual ~AppState() = default;
};

/// The screens of an application on its table's schema: the menus, panels,
/// areas, questions, help lines and prompts. A profile is its schema too, so
/// that the table and the command line take it as one.
struct AppProfile : TableSchema {
  int page_rows = 0;
  /// The first and last top rows of the paged display.
  int first_top_row = 1;
  int last_top_row = 1;
  std::vector<std::string_view> main_menu_lines;
  std::vector<std::string_view> help_lines;
  std::string_view backup_question = "Backup data (y/n)? ";
  std::string_view clear_question = "Save data (y/n)? ";
  std::string_view quit_question = "Save data (y/n)? ";
  /// An empty SortProfile (no lines) means the application has no S)ort.
  SortProfile sort;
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
  /// Bright text after the column headings (SCHEDULE's grid letters).
  std::function<std::string(CellView)> heading_tail;
  /// After the first page and after every main-menu action (BUDGET's totals).
  Panel after_redraw;
  /// Panels shown at start, after a successful load or restore and after New data.
  Panel show_panels;
  std::function<std::unique_ptr<AppState>()> make_state;
};

}  // namespace korveda
