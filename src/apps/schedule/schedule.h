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

/// What SCHEDULE keeps beside the framework's data set.
/// The half of the grid on the page: columns A to R, or S to 9.
enum class Half { Left, Right };

struct ScheduleState : AppState {
  Half shown_half = Half::Left;
  int current_column = 0;
};

ScheduleState& State(Application& app);
const ScheduleState& State(const DataSet& data);

/// "A" to "Z" for columns 1 to 26, "0" to "9" for 27 to 36.
char ColumnLabel(int column);
/// The first grid column of the shown half (1 or 19).
int FirstShownColumn(const DataSet& data);

/// The four fields of a padded row, each followed by a blank.
std::string FieldsText(const Row& row);
/// Cells first to last of the row, each padded in place to two characters.
std::string CellsText(Row& row, int first, int last);
/// Key line i (1 to 4): key texts i, i + 4 and i + 8.
std::string KeyLine(const DataSet& data, int i);

// Hooks of the profile.
/// The column letters of the shown half, after the headings.
std::string GridLetters(const DataSet& data);
/// The fields and the shown half of the grid.
std::string RowText(Row& row, const DataSet& data);
void ShowKeyPanel(Console& console, const DataSet& data);
void ToggleGrid(Application& app);
extern const Menu kDisplayMenu;
extern const Menu kUpdateMenu;
extern const Menu kPrintMenu;

}  // namespace korveda::schedule
