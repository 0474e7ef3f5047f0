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
struct ScheduleState : AppState {
  /// '<' columns A to R, '>' columns S to 9.
  char shown_half = '<';
  /// 'e' change, 'd' delete, 'i' insert, 'c' copy: picks the prompts' heading line.
  char prompt_mode = 'e';
  int current_column = 0;
};

ScheduleState& State(Application& app);

/// "A" to "Z" for columns 1 to 26, "0" to "9" for 27 to 36.
char ColumnLabel(int column);
/// The first grid column of the shown half (1 or 19).
int FirstShownColumn(Application& app);

/// The four fields of row r, each padded in place and followed by a blank.
std::string FieldsText(Application& app, int r);
/// Cells first to last of row r, each padded in place to two characters.
std::string CellsText(Application& app, int r, int first, int last);
/// Key line i (1 to 4): key texts i, i + 4 and i + 8.
std::string KeyLine(Application& app, int i);

// Hooks of the profile.
void ShowPage(Application& app);
void ShowKeyPanel(Application& app);
void DisplayMenu(Application& app);
void ToggleGrid(Application& app);
void UpdateMenu(Application& app);
void PrintMenu(Application& app);

}  // namespace korveda::schedule
