// BUDGET's column totals: worked out afresh each time from rows 1 to
// RowCount, shown in the panel beside the menus and printed after the table.
#pragma once

#include <array>
#include <vector>

#include "console/console.h"
#include "table/amount.h"
#include "table/print_out.h"
#include "table/table.h"

namespace korveda {

/// The amount columns, in row, screen and paper order.
enum BudgetAmount { kEstimate, kBudget, kValue, kRevised, kBudgetAmounts };

/// The sums of Estimate, Budget, Value and Revised.
using BudgetTotals = std::array<Amount, kBudgetAmounts>;

/// The panel to the right of the menus: its title and its four lines.
inline constexpr Area kTotalsTitleArea{51, 21, 59, 25};
inline constexpr Area kTotalsValuesArea{60, 21, 80, 25};

/// The sums over rows 1 to RowCount, fractions included; a sum beyond the
/// range of an amount is the largest amount of its sign, never infinite.
BudgetTotals ComputeTotals(const DataSet& data);

/// The same sums by the panel's labels ("Estimate" ...), for the profile.
std::vector<ColumnTotal> LabelledTotals(const DataSet& data);

/// Draws the totals panel.
void ShowTotals(Console& console, const DataSet& data);

/// Prints the totals block, on a new page when the last one has no room for it.
void PrintTotals(PrintOut& out, const Table& table);

}  // namespace korveda
