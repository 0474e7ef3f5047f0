#include "save_kill.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "apps/suite_apps.h"
#include "files/file_system.h"
#include "table/data_file.h"

namespace korveda::testing {

namespace {

constexpr const char* kName = "BIG.ACT";

// A full DECISION table, so that a save takes its time.
std::string Version(const std::string& description) {
  const AppProfile& profile = DecisionProfile();
  DataSet data;
  data.file_ref = "BIG";
  data.description = description;
  data.update_date = {2026, 12, 22};
  data.row_count = profile.capacity;
  // Rows count from 1, so one extra element is assigned and row 0 stays a placeholder.
  data.rows.assign(static_cast<std::size_t>(profile.capacity) + 1, PlaceholderRow(profile));
  // Each text fills its full width with one letter: row 1, field 0 gives (1 + 0) % 26 = 1, a run
  // of 'b'.
  for (int r = 1; r <= profile.capacity; ++r)
    for (std::size_t f = 0; f < profile.text_widths.size(); ++f)
      data.rows[static_cast<std::size_t>(r)].text[f] =
          std::string(static_cast<std::size_t>(profile.text_widths[f]), static_cast<char>('a' + (r + f) % 26));
  return WriteDataFile(profile, data);
}

// A file system without unnamed files.
class NoUnnamedFiles : public SysCalls {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    // O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared; a nonzero test would
    // also refuse to open a directory.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return SysCalls::Open(path, flags, mode);
  }
};

// Saves the two versions in turn until it is killed; a byte down the pipe for every save done.
[[noreturn]] void SaveForever(const std::string& dir, const std::string (&versions)[2], bool named, int pipe) {
  // Keeps the child from saving on after the parent has died.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  NoUnnamedFiles no_unnamed;
  FileSystem files(dir, named ? static_cast<SysCalls&>(no_unnamed) : SysCalls::Real());
  for (unsigned long n = 0;; ++n) {
    if (files.WriteFile(kName, versions[n % 2]) != kOk) _exit(3);
    if (write(pipe, "s", 1) < 0) _exit(4);
  }
}

// The temporary files in the directory, with the process id in their names.
std::vector<std::pair<std::string, pid_t>> Temporaries(const std::string& dir) {
  std::vector<std::string> names;
  SysCalls::Real().ListDirectory(dir.c_str(), names);
  std::vector<std::pair<std::string, pid_t>> found;
  const std::string prefix = std::string(".") + kName + ".tmp";
  // The digits after the prefix are the process id: ".BIG.ACT.tmp123" gives 123.
  for (const std::string& name : names)
    if (name.compare(0, prefix.size(), prefix) == 0) found.emplace_back(name, std::atoi(name.c_str() + prefix.size()));
  return found;
}

}  // namespace

SaveKillResult RunSaveKill(const std::string& dir, int kills, unsigned long seed, bool named) {
  SaveKillResult result;
  const std::string versions[2] = {Version("First version"), Version("Second version")};
  FileSystem files(dir);
  if (files.WriteFile(kName, versions[0]) != kOk) {
    result.failures.push_back("the first save failed");
    return result;
  }
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> delay_us(1000, 25000);
  // Temporary files seen after a kill, waiting for a save to remove them.
  std::vector<std::string> waiting;
  for (int k = 0; k < kills; ++k) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      result.failures.push_back("no pipe");
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      SaveForever(dir, versions, named, fds[1]);
    }
    close(fds[1]);
    // The kill comes once the process has finished a save and is at the next,
    // however slowly a loaded machine starts it.
    char buffer[4096];
    long saves = 0;
    for (ssize_t n; saves == 0 && (n = read(fds[0], buffer, 1)) != 0;)
      if (n > 0) saves = n;
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ++result.kills;
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) saves += n;
    close(fds[0]);
    result.saves += saves;
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
      result.failures.push_back("kill " + std::to_string(k) + ": the saving process ended by itself");

    const Result<std::string> read = files.ReadFile(kName);
    const std::string& bytes = *read;
    if (read.ok() && (bytes == versions[0] || bytes == versions[1])) {
      ++result.whole;
    } else {
      result.failures.push_back("kill " + std::to_string(k) + ": the file is not whole (" +
                                std::to_string(bytes.size()) + " bytes)");
    }
    // Once a later process has saved, what the earlier ones left is gone.
    const auto now = Temporaries(dir);
    if (saves > 0)
      for (const std::string& name : waiting)
        for (const auto& [left, pid] : now)
          if (left == name) result.failures.push_back("kill " + std::to_string(k) + ": " + name + " outlived a save");
    if (saves > 0) waiting.clear();
    for (const auto& [name, pid] : now) {
      if (pid != child && std::find(waiting.begin(), waiting.end(), name) == waiting.end())
        result.failures.push_back("kill " + std::to_string(k) + ": " + name + " is no file of the killed process");
      if (pid == child) {
        ++result.left_after_kill;
        waiting.push_back(name);
      }
    }
  }
  if (files.WriteFile(kName, versions[0]) != kOk) result.failures.push_back("the last save failed");
  result.left_at_end = static_cast<int>(Temporaries(dir).size());
  if (result.left_at_end != 0) result.failures.push_back("temporary files left at the end");
  return result;
}

}  // namespace korveda::testing
