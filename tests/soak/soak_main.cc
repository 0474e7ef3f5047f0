// The long soak: a million random keys (or as many as asked) through the
// whole program, then a report; exit code 1 when anything went wrong.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "soak.h"

int main(int argc, char** argv) {
  const std::size_t keys = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20261222;
  const auto start = std::chrono::steady_clock::now();
  const korveda::testing::SoakResult result = korveda::testing::RunSoak(seed, keys, std::chrono::seconds(60));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("soak: seed %lu, %zu keys in %.1f s, %d program ends, %d print jobs, %zu file calls, %zu files checked\n",
              seed, result.keys, seconds, result.program_ends, result.print_jobs, result.file_calls,
              result.files_checked);
  std::printf("soak: keys taken in");
  for (const auto& [where, count] : result.keys_in) std::printf(" %s %zu", where.c_str(), count);
  std::printf("\n");
  for (const std::string& failure : result.failures) std::printf("soak: FAILED: %s\n", failure.c_str());
  if (!result.failures.empty()) return 1;
  std::printf("soak: no crash, no hang, no file outside its directory\n");
  return 0;
}
