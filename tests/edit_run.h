// What the tests of `korveda edit` and `import --force` on the real binary
// share: a small DECISION table, scripted editors, the environment a run
// sees, and a file system that can be filled up.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "apps/suite_apps.h"
#include "command_line_run.h"
#include "data_file_text.h"
#include "table/data_file.h"

namespace korveda::testing {

/// DECISION's JB1 of one row, task "Order cement", description "Depot".
inline DataSet Decision() {
  DataSet data = TableOf(
      DecisionProfile(), 1,
      [](int, std::size_t f) {
        static const char* const kFields[] = {
            "R1 ", "Order cement                               ", "PM   ", "JB   ", ".    ", ".        "};
        return std::string(kFields[f]);
      },
      [](int, std::size_t) { return 0.0; }, [](int, std::size_t) { return std::string(); });
  data.file_ref = " JB1";
  data.description = "Depot";
  return data;
}

/// An editor script in the directory: it logs, a line a run, how many
/// arguments it got, the file's mode, its directory's mode and whether an
/// import over JB1.ACT is refused (the lock held), keeps a copy of what it
/// was given (seen.0, seen.1 ...), and on its first and later runs does what
/// the two shell texts say, with the file as $1 and the run's number as $n.
inline std::string Editor(ScratchDir& dir, const std::string& first, const std::string& later) {
  dir.Put(
      "editor.sh",
      "#!/bin/sh\n"
      "log=" +
          Quote(dir.path() + "/editor.log") +
          "\n"
          "n=0; [ -f \"$log\" ] && n=$(wc -l < \"$log\")\n"
          "printf '%s %s %s %s\\n' \"$#\" \"$(stat -c %a \"$1\")\" \"$(stat -c %a \"$(dirname \"$1\")\")\" \"$(cd " +
          Quote(dir.path()) + " && " + Quote(KORVEDA_BINARY) +
          " import probe.csv --to JB1.ACT --force >/dev/null 2>&1 || echo locked)\" >> \"$log\"\n"
          "cp \"$1\" " +
          Quote(dir.path()) +
          "/seen.$n\n"
          "if [ \"$n\" = 0 ]; then " +
          first + "; else " + later + "; fi\n");
  Shell("chmod +x " + Quote(dir.path() + "/editor.sh"));
  // What the editor tries to import over the table while it is being edited.
  dir.Put("probe.csv", "ref,task,for,by,done,when\nP,probe,,,,\n");
  return dir.path() + "/editor.sh";
}

/// The environment a run of the program sees, set for the scope.
class Environment {
 public:
  explicit Environment(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) {
      names_.push_back(name);
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~Environment() {
    for (const std::string& name : names_) unsetenv(name.c_str());
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::vector<std::string> names_;
};

/// The path a message names after "kept in ", up to its line's end; empty when none.
inline std::string KeptFile(const std::string& message) {
  const std::string mark = "kept in ";
  const std::size_t at = message.find(mark);
  if (at == std::string::npos) return {};
  const std::size_t from = at + mark.size();
  return message.substr(from, message.find('\n', from) - from);
}

/// A directory on a file system of its own of 256 KiB (a tmpfs, which
/// takes root to mount), that Fill() fills to the last byte.
class SmallDisk {
 public:
  SmallDisk() : path_(scratch_.path() + "/disk") {
    mkdir(path_.c_str(), 0755);
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount(path_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }
  /// The shell command that fills it.
  std::string FillCommand() const {
    return "dd if=/dev/zero of=" + Quote(path_ + "/filler") + " bs=4096 >/dev/null 2>&1; sync";
  }
  void Fill() const { Shell(FillCommand()); }

 private:
  ScratchDir scratch_;
  std::string path_;
  bool mounted_ = false;
};

// A file system that can be filled up takes root to mount.
#define REQUIRE_SMALL_DISK(disk)                                                                          \
  do {                                                                                                    \
    if (geteuid() != 0) GTEST_SKIP() << "a full disk is a tmpfs of its own here: this test runs as root"; \
    ASSERT_TRUE((disk).mounted()) << "mounting a 256 KiB tmpfs failed";                                   \
  } while (0)

}  // namespace korveda::testing
