// Saves killed at random moments, as many times as asked, in a new directory
// under $TMPDIR (or /tmp); exit code 1 when the file was ever found broken
// or a temporary file stayed. "named" takes the file system to have no
// unnamed files.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "save_kill.h"

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
  const unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20261222;
  const bool named = argc > 3 && std::string(argv[3]) == "named";
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/korveda-save-kill-XXXXXX";
  if (!mkdtemp(dir.data())) return 2;
  const auto start = std::chrono::steady_clock::now();
  const korveda::testing::SaveKillResult r = korveda::testing::RunSaveKill(dir, kills, seed, named);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove_all(dir);
  std::printf(
      "save kill (%s): seed %lu, %d kills in %.1f s, %ld saves done, file whole after %d kills, "
      "%d temporary files right after a kill (each removed by the next save), %d at the end\n",
      named ? "named temporary files" : "unnamed files", seed, r.kills, seconds, r.saves, r.whole, r.left_after_kill,
      r.left_at_end);
  for (const std::string& failure : r.failures) std::printf("save kill: FAILED: %s\n", failure.c_str());
  return r.failures.empty() ? 0 : 1;
}
