// SCHEDULE's pieces shared by its profile, display, updates and printing.
#pragma once

#include <string>

#include "framework/application.h"

namespace korveda::schedule {

enum Field { kReference, kActivity, kBy, kPercent };

inline constexpr int kCapacity = 171;
inline constexpr int kColumns = 36;
inline constexpr int kHalfColumns = 18;
inline constexpr int kCellWidth = 2;
inline constexpr int kFixedRows = 3;
inline constexpr int kScrollRows = 12;
inline constexpr int kFirstTopRow = 4;
inline constexpr std::string_view kDottedCell = ". ";
inline constexpr std::string_view kBlankCell = "  ";

/// Bottom right, beside the menus: the legend of the grid codes.
inline constexpr Area kKeyArea{44, 21, 80, 25};
/// The row and column prompts' window once a number is taken: from screen row 22.
inline constexpr Area kAfterPrompt{1, 22, 41, 25};

/// The half of the grid on the page: columns A to R, or S to 9.
enum class Half { Left, Right };
/// The page's view of the grid that shows the half.
CellView ViewOf(Half half);

/// What SCHEDULE keeps beside the framework's screen state: the grid column the updates work on.
struct ScheduleState : AppState {
  int current_column = 0;
};

ScheduleState& State(Application& app);

/// The table's columns: the four texts and the grid.
extern const std::vector<Column> kTableColumns;

/// "ABC...Z0123456789": the label of each grid column, in order.
inline constexpr std::string_view kColumnLabels = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
/// "A" to "Z" for columns 1 to 26, "0" to "9" for 27 to 36.
char ColumnLabel(int column);
/// The first grid column of the shown half (1 or 19).
int FirstShownColumn(CellView view);

/// The four fields of a padded row, each followed by a blank.
std::string FieldsText(const Row& row);
/// Cells first to last of a row whose cells are padded.
std::string CellsText(const Row& row, int first, int last);
/// Key line i (1 to 4): key texts i, i + 4 and i + 8.
std::string KeyLine(const DataSet& data, int i);

// The grid's own changes to the table (grid.cc).
/// A placeholder row at `at`; the rows from it move up one slot. A full
/// table has no slot for the row pushed past its end: nothing moves.
void InsertRowAt(Table& table, int at);
/// A dotted column at `at` in every row; the columns from it move right and the last goes.
void InsertColumnAt(Table& table, int at);
/// Column `at` goes from every row; the columns after it move left and the last is dotted.
void DeleteColumnAt(Table& table, int at);
/// Every dotted cell blank and every blank cell dotted, in every slot.
void ToggleGrid(Table& table);

// Hooks of the profile.
/// The column letters of the shown half, after the headings.
std::string GridLetters(CellView view);
/// The fields and the shown half of the grid.
std::string RowText(const Row& row, const DataSet& data, CellView view);
void ShowKeyPanel(Console& console, const DataSet& data);
/// The rows of a print-out: the shown half of the grid, or all of it in condensed print.
void PrintSchedule(PrintOut& out, const Table& table, PrintChoice choice, CellView view);
extern const Menu kDisplayMenu;
extern const Menu kUpdateMenu;

}  // namespace korveda::schedule
