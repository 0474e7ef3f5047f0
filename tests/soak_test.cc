// A short random-key soak of the whole program in the normal test run; the
// long one is korveda_soak (tests/soak/).
#include "soak.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace korveda::testing {
namespace {

TEST(Soak, ThousandsOfRandomKeysFromTheTitleScreenNeitherCrashNorHang) {
  for (const unsigned long seed : {1UL, 2UL, 3UL}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SoakResult result = RunSoak(seed, 4000, std::chrono::seconds(30));
    EXPECT_EQ(result.keys, 4000u);
    EXPECT_TRUE(result.failures.empty()) << ::testing::PrintToString(result.failures);
    // The keys reached the applications' files and printer, not only the menus.
    EXPECT_GT(result.file_calls, 0u);
    EXPECT_GT(result.print_jobs, 0);
    for (const char* app : {"DECISION", "REGISTER", "BUDGET", "SCHEDULE"})
      EXPECT_GT(result.keys_in.count(app) ? result.keys_in.at(app) : 0u, 50u) << app;
    std::printf("[ soak     ] seed %lu: %zu keys, %d program ends, %d print jobs, %zu file calls, %zu files checked;",
                seed, result.keys, result.program_ends, result.print_jobs, result.file_calls, result.files_checked);
    for (const auto& [where, count] : result.keys_in) std::printf(" %s %zu", where.c_str(), count);
    std::printf("\n");
  }
}

}  // namespace
}  // namespace korveda::testing
