// A menu opened and left with a key it does not list: nothing ran, so the
// whole screen, brightness included, is the one before it was opened.
#include <gtest/gtest.h>

#include <string>

#include "apps/suite_apps.h"
#include "harness.h"

namespace korveda::testing {
namespace {

std::string WholeScreen(const Session& s) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) out += s.Line(row) + "|" + s.Bright(row) + "\n";
  return out;
}

TEST(MenuRedraw, AMenuLeftWithAnUnlistedKeyLeavesTheScreenAsItWas) {
  for (const SuiteApp& app : kSuiteApps) {
    SCOPED_TRACE(app.name);
    Session s;
    // The second page, so that a page drawn afresh from the first would show.
    s.Run(std::string(1, app.key) + " DD");
    const std::string before = WholeScreen(s);
    ASSERT_NE(before.find("MAIN MENU"), std::string::npos);
    for (const char* keys : {"z", "Fz", "Dz", "Uz", "F<esc>", "D<f1>"}) {
      s.Run(keys);
      EXPECT_EQ(WholeScreen(s), before) << "after " << keys;
    }
    // A choice that does run still redraws: the page moves.
    s.Run("DD");
    EXPECT_NE(WholeScreen(s), before);
  }
}

}  // namespace
}  // namespace korveda::testing
