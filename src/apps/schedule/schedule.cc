// SCHEDULE: bar charts of activity rows with a grid of 36 cells each and a key
// of 12 legend texts. The framework runs it from this profile; the grid page,
// the updates and the print-outs are its own (display.cc, updates.cc, printing.cc).
#include "apps/schedule/schedule.h"

#include "apps/suite_apps.h"

namespace korveda {

namespace schedule {

ScheduleState& State(Application& app) { return static_cast<ScheduleState&>(*app.state()); }

CellView ViewOf(Half half) { return {half == Half::Right ? kHalfColumns + 1 : 1}; }

const std::vector<Column> kTableColumns = {
    {.key = "ref", .heading = "Ref ", .width = 3, .prompt = "Ref"},
    {.key = "description", .heading = "Programme description       ", .width = 27, .prompt = "Description"},
    {.key = "by", .heading = "By ", .width = 2, .prompt = "By"},
    {.key = "percent", .heading = "%   ", .width = 3, .prompt = "%", .kind = ColumnKind::Percent},
    {.key = "grid", .width = kCellWidth, .kind = ColumnKind::Cell},
};

namespace {

AppProfile MakeProfile() {
  AppProfile p;
  p.title = "SCHEDULE";
  p.data_extension = ".SHD";
  p.backup_extension = ".SXD";
  p.SetColumns(kTableColumns);
  p.cell_count = kColumns;
  p.shown_cells = kHalfColumns;
  p.cell_placeholder = kDottedCell;
  p.cell_labels = kColumnLabels;
  p.capacity = kCapacity;
  p.page_rows = kScrollRows;
  // Rows 1 to 3 are always on screen; the twelve below them page from row 4.
  p.first_top_row = kFirstTopRow;
  p.last_top_row = 160;
  p.main_menu_lines = {"F)ile        P)rint", "D)isplay     Q)uit", "U)pdate"};
  p.help_lines = {"A Programme application...",
                  "",
                  "",
                  "The following method of scheduling has been used:",
                  "",
                  "    Reference   - refers to the company, department or group",
                  "    Description - refers to the actual activity involved",
                  "    By whom     - refers to who is responsible for the task",
                  "    % Complete  - refers to the amount of work completed"};
  p.backup_question = "Backup data (y/n)?";
  p.key_texts = {12, 11, ".          "};
  p.update_menu = &kUpdateMenu;
  p.display_menu = &kDisplayMenu;
  p.print_menu_lines = {"T)his", "F)ull", "M)enu"};
  p.print_keys = {{'T', PrintChoice::ThisTable}, {'F', PrintChoice::FullGrid}};
  p.print_rows = PrintSchedule;
  p.fixed_rows = kFixedRows;
  p.heading_tail = GridLetters;
  p.row_text = RowText;
  p.change_heading = "Change data...";
  p.delete_heading = "Delete data...";
  // The row prompt's further prompts (column, code) go on from screen row 22.
  p.row_prompt_window = kAfterPrompt;
  p.show_panels = ShowKeyPanel;
  p.make_state = [] { return std::make_unique<ScheduleState>(); };
  return p;
}

}  // namespace

}  // namespace schedule

const AppProfile& ScheduleProfile() {
  static const AppProfile profile = schedule::MakeProfile();
  return profile;
}

}  // namespace korveda
