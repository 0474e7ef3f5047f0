// The four applications of the suite, in one table that the shell's menu, the
// command line, the tests and the benchmark all read.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/profile.h"

namespace korveda {

const AppProfile& BudgetProfile();
const AppProfile& ScheduleProfile();
const AppProfile& RegisterProfile();
const AppProfile& DecisionProfile();

struct SuiteApp {
  /// The suite main menu's key.
  char key;
  std::string_view name;
  const AppProfile& (*profile)();
};

/// BUDGET, SCHEDULE, REGISTER and DECISION.
inline constexpr SuiteApp kSuiteApps[] = {{'B', "BUDGET", BudgetProfile},
                                          {'S', "SCHEDULE", ScheduleProfile},
                                          {'R', "REGISTER", RegisterProfile},
                                          {'D', "DECISION", DecisionProfile}};

/// The application behind a suite main menu key (one of B, S, R and D).
inline const SuiteApp& SuiteAppFor(char key) {
  for (const SuiteApp& app : kSuiteApps)
    if (app.key == key) return app;
  throw std::out_of_range(std::string("no application has the key ") + key);
}

}  // namespace korveda
