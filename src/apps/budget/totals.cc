#include "apps/budget/totals.h"

#include <cmath>
#include <string>
#include <string_view>

namespace korveda {

namespace {

constexpr std::array<std::string_view, kBudgetAmounts> kPanelLabels = {"Estimate ", "Budget   ", "Value    ",
                                                                       "Revised  "};
constexpr std::array<std::string_view, kBudgetAmounts> kTotalsLabels = {"    Estimate ", "    Budget   ",
                                                                        "    Value    ", "    Revised  "};
// A page holds 7 header lines and 50 rows; the 7 lines of the totals block
// fit below at most 43 of them.
constexpr int kRowsBesideTotals = 43;

}  // namespace

BudgetTotals ComputeTotals(const DataSet& data) {
  BudgetTotals totals{};
  for (int r = 1; r <= data.row_count; ++r) {
    const Row& row = data.rows[static_cast<std::size_t>(r)];
    for (std::size_t i = 0; i < totals.size(); ++i) totals[i] += row.amount[i];
  }
  for (std::size_t i = 0; i < totals.size(); ++i) {
    if (std::isfinite(totals[i])) continue;
    // A sum that ran past the largest double on the way (each amount is
    // finite) is added again in a smaller scale, exact for every amount large
    // enough to matter, so that rows that cancel out still do; a sum that is
    // still beyond the largest amount is held at it, with its sign.
    constexpr double kScale = 0x1p-16;
    double scaled = 0;
    for (int r = 1; r <= data.row_count; ++r) scaled += data.rows[static_cast<std::size_t>(r)].amount[i] * kScale;
    totals[i] = std::fabs(scaled) > kLargestAmount * kScale ? std::copysign(kLargestAmount, scaled) : scaled / kScale;
  }
  return totals;
}

std::vector<ColumnTotal> LabelledTotals(const DataSet& data) {
  const BudgetTotals totals = ComputeTotals(data);
  std::vector<ColumnTotal> labelled;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    std::string_view label = kPanelLabels[i];
    label.remove_suffix(label.size() - label.find_last_not_of(' ') - 1);
    labelled.push_back({label, totals[i]});
  }
  return labelled;
}

void ShowTotals(Console& console, const DataSet& data) {
  console.SetWindow(kTotalsTitleArea);
  console.ClearWindow();
  console.BrightText();
  console.WriteLine("TOTALS:");
  console.NormalText();
  console.SetWindow(kTotalsValuesArea);
  console.ClearWindow();
  const BudgetTotals totals = ComputeTotals(data);
  for (std::size_t i = 0; i < totals.size(); ++i) {
    // A sum too wide for the panel is cut at its edge, so the four lines stay put.
    console.CutAtEdge();
    console.WriteLine("  " + std::string(kPanelLabels[i]) + FormatAmount(totals[i], 8));
  }
}

void PrintTotals(PrintOut& out, const Table& table) {
  if (table.data().row_count % kPrintPageRows > kRowsBesideTotals) {
    out.PageBreak();
    out.Header(table);
  }
  const BudgetTotals totals = ComputeTotals(table.data());
  out.Line();
  out.Line();
  out.Line("    TOTALS:");
  for (std::size_t i = 0; i < totals.size(); ++i) out.Line(std::string(kTotalsLabels[i]) + FormatAmount(totals[i], 8));
  out.ClosingFormFeed();
}

}  // namespace korveda
