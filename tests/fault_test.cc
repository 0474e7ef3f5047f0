// Every system call of a load, a restore, a backup, a save and a rescue fails
// in turn, in every application, with the errors a disk gives: the program
// goes on, says what went wrong, and on disk the data file and its backup
// each hold either their old bytes or their complete new ones, with no
// temporary file left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "cli/data_files.h"
#include "data_file_text.h"
#include "endable_session.h"
#include "fault_sys.h"
#include "harness.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

using Names = std::vector<std::string>;

/// Keys at the main menu that change the reference to RS (a name change):
/// BUDGET has N)ame on its update menu, the others on the O)ther one below it.
std::string RenameKeys(const SuiteApp& app) {
  return app.key == 'B' ? "UNRS<ret>Renamed<ret>" : "UONRS<ret>Renamed<ret>";
}

// A data file of the application, as the program writes it, with fields left
// unpadded so that the program's own save of the same table differs from it.
std::string DataFile(const AppProfile& profile, std::string_view ref, int rows, std::string_view description) {
  DataSet data = TableOf(
      profile, rows,
      [](int r, std::size_t f) { return "r" + std::to_string(r) + "f" + std::to_string(f) + "\xc3\xa9t\xe2\x82\xac"; },
      [](int r, std::size_t a) { return r * 100.0 + static_cast<double>(a); },
      [](int r, std::size_t c) { return std::string((static_cast<std::size_t>(r) + c) % 3 == 0 ? "XX" : "\xc3\xa9"); });
  data.file_ref = std::string(ref);
  data.description = std::string(description);
  for (int i = 0; i < profile.key_texts.count; ++i) data.key_texts.push_back("key " + std::to_string(i + 1));
  return WriteDataFile(profile, data);
}

std::string Extension(const SuiteApp& app) { return std::string(app.profile().data_extension); }
std::string BackupExtension(const SuiteApp& app) { return std::string(app.profile().backup_extension); }

// The faults tried on every call of each kind.
std::vector<std::vector<Fault>> FaultsFor(Op op, int n) {
  auto fail = [&](int err) { return std::vector<Fault>{{op, n, Fault::Kind::Fail, err}}; };
  auto shorter = [&] { return std::vector<Fault>{{op, n, Fault::Kind::Short, 0}}; };
  switch (op) {
    case Op::Open:
      return {fail(ENOENT), fail(EACCES), fail(EMFILE), fail(EIO), fail(ENOSPC), fail(ENOMEM)};
    case Op::Read:
      return {fail(EIO), fail(EINTR), shorter()};
    case Op::Write:
      // A short write, and one that the disk fills up right after.
      return {fail(ENOSPC), fail(EIO), fail(EDQUOT),
              fail(EINTR),  shorter(), {{op, n, Fault::Kind::Short, 0}, {op, n + 1, Fault::Kind::Fail, ENOSPC}}};
    case Op::Fsync:
      return {fail(EIO), fail(ENOSPC)};
    case Op::Rename:
      return {fail(EACCES), fail(EIO), fail(ENOSPC), fail(ENOENT), fail(EXDEV)};
    case Op::Close:
      return {fail(EIO), fail(EINTR)};
    case Op::Stat:
      return {fail(EACCES), fail(EIO)};
    case Op::Unlink:
      return {fail(EACCES)};
    case Op::Lstat:
      return {fail(EACCES), fail(EIO)};
    case Op::Fstat:
    case Op::Fcntl:
    case Op::Fchmod:
      return {fail(EIO)};
    case Op::Readlink:
      return {fail(EACCES), fail(EIO)};
    case Op::Access:
      return {fail(EACCES), fail(EROFS), fail(EIO)};
    case Op::Linkat:
      // EPERM: the unnamed file cannot be named, and a named one is written instead.
      return {fail(EIO), fail(ENOSPC), fail(EACCES), fail(EPERM)};
    case Op::Fchown:
      return {fail(EPERM), fail(EIO)};
    case Op::Kill:
      return {fail(EPERM), fail(EIO)};
    case Op::ListDirectory:
      return {fail(EIO), fail(EACCES)};
    case Op::Random:
      // No random bytes to be had yet, or no such call in this kernel.
      return {fail(EAGAIN), fail(ENOSYS)};
  }
  return {};
}

// The one-line message a fault must give, from the call it hit; "Succesful"
// for faults the file layer rides out (a retried or short transfer, the
// flush and the listing of the directory, a failed look at a file's mode,
// the clearing away of temporary files that earlier saves left, random
// bytes for a temporary name that the system cannot give, an owner
// the process may not give, an unnamed file that cannot be named and is
// written under a temporary name instead).
std::string ExpectedMessage(const Call& call) {
  if (!call.fault) return "Succesful";
  const Fault& fault = *call.fault;
  if (fault.kind == Fault::Kind::Short) return "Succesful";
  if (fault.err == EINTR && (call.op == Op::Read || call.op == Op::Write || call.op == Op::Close)) return "Succesful";
  if (call.directory || call.op == Op::Stat || call.op == Op::Kill || call.op == Op::Unlink || call.op == Op::Random)
    return "Succesful";
  if (fault.err == EPERM && (call.op == Op::Fchown || call.op == Op::Linkat)) return "Succesful";
  switch (fault.err) {
    case ENOENT:
      return "File not found";
    case EACCES:
    case EROFS:
      return "File access denied";
    case EMFILE:
      return "Too many open files";
    case ENOMEM:
      return "Not enough memory";
    case ENOSPC:
    case EDQUOT:
      return "disk write error";
    case EIO:
      return call.writes ? "disk write error" : "disk read error";
    default:
      return "Unexpected error";
  }
}

// The first of the faults that hit and are not ridden out decides the message.
std::string ExpectedMessage(const std::vector<Call>& hits) {
  for (const Call& hit : hits)
    if (const std::string message = ExpectedMessage(hit); message != "Succesful") return message;
  return "Succesful";
}

/// One step of a scenario: keys, then the screen row and the text before the
/// step's message, when the step happens at all.
struct Step {
  const char* what;
  std::string keys;
  int row;
  std::string prefix;
};

struct Outcome {
  std::vector<std::optional<std::string>> messages;  // per step; empty when the step did not happen
  Names names;
  /// The names that are symbolic links, with their targets.
  std::map<std::string, std::string> links;
  std::map<std::string, std::string> files;
  std::string File(const std::string& name) const { return files.count(name) ? files.at(name) : "<none>"; }
  std::optional<int> exit_code;
  std::vector<Call> hits;
  std::vector<Call> calls;
};

// Runs the steps and the tail on a fresh session with the files (and the
// symbolic links, name to target) in place.
Outcome RunScenario(FaultSys& sys, const std::map<std::string, std::string>& files, const std::vector<Step>& steps,
                    const std::string& tail, const std::vector<Fault>& faults,
                    const std::map<std::string, std::string>& links = {}) {
  Outcome out;
  Session s({2026, 12, 22}, sys);
  for (const auto& [name, bytes] : files) s.dir().Put(name, bytes);
  for (const auto& [name, target] : links) EXPECT_EQ(symlink(target.c_str(), (s.dir().path() + "/" + name).c_str()), 0);
  sys.Arm(faults);
  for (const Step& step : steps) {
    s.Run(step.keys);
    // The menu area's part of the line: panels may stand beside it.
    std::string line = s.Line(step.row).substr(0, 41);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.compare(0, step.prefix.size(), step.prefix) == 0) {
      out.messages.push_back(line.substr(step.prefix.size()));
    } else {
      out.messages.push_back(std::nullopt);
    }
  }
  s.Run(tail);
  out.exit_code = s.exit_code();
  out.hits = sys.Hits();
  out.calls = sys.calls();
  sys.Disarm();
  out.names = s.dir().Names();
  for (const std::string& name : out.names) {
    out.files[name] = s.dir().Get(name);
    char target[4096];
    const ssize_t n = readlink((s.dir().path() + "/" + name).c_str(), target, sizeof target);
    if (n >= 0) out.links[name] = std::string(target, static_cast<std::size_t>(n));
  }
  return out;
}

std::string Describe(const std::vector<Fault>& faults) {
  std::string out;
  for (const Fault& f : faults)
    out += std::string(OpName(f.op)) + " #" + std::to_string(f.nth) + " " +
           (f.kind == Fault::Kind::Short ? "short" : std::to_string(f.err)) + "; ";
  return out;
}

// Every fault on every call of the scenario's fault-free run.
std::vector<std::vector<Fault>> AllFaults(const std::vector<Call>& calls) {
  std::map<Op, int> counts;
  for (const Call& call : calls) ++counts[call.op];
  std::vector<std::vector<Fault>> all;
  for (const auto& [op, count] : counts)
    for (int n = 1; n <= count; ++n)
      for (auto& faults : FaultsFor(op, n)) all.push_back(std::move(faults));
  return all;
}

int g_faults_tried = 0;

// Prints, for the record, how many faults a test injected.
struct FaultCount {
  int start = g_faults_tried;
  ~FaultCount() { std::printf("[ faults   ] %d injected\n", g_faults_tried - start); }
};

// Load (or restore), then the backup, then Q)uit's save without a question.
// Whatever fails, the data file ends as its old or its new bytes and the
// backup as its old bytes or the old data file.
void LoadBackupAndSave(const SuiteApp& app, bool restore) {
  SCOPED_TRACE(std::string(app.name) + (restore ? " restore" : " load"));
  const AppProfile& profile = app.profile();
  const std::string data_name = "FT" + Extension(app), backup_name = "FT" + BackupExtension(app);
  const std::string old_data = DataFile(profile, "FT", 3, "Old data");
  const std::string old_backup = DataFile(profile, "FT", 2, "Old backup");
  const std::map<std::string, std::string> files{{data_name, old_data}, {backup_name, old_backup}};
  // The file read and the data set it gives.
  const std::string& read_bytes = restore ? old_backup : old_data;
  const std::vector<Step> steps = {
      {"read", std::string(1, app.key) + " F" + (restore ? "R" : "L") + "FT<ret>", 23,
       restore ? "Restoring data... " : "Loading data... "},
      // After a failed read there is no question: the keys only redraw the main menu.
      {"backup", " y", 22, "Backing up data... "},
      {"save", " Q", 22, "Saving data... "},
  };
  // A save that failed keeps the application open: Q)uit once more, and save.
  const std::string tail = "nQyQnQn";

  FaultSys sys;
  const Outcome clean = RunScenario(sys, files, steps, tail, {});
  ASSERT_EQ(clean.exit_code, 0);
  for (const auto& message : clean.messages) ASSERT_EQ(message, "Succesful");
  ASSERT_EQ(clean.names, (Names{data_name, backup_name}));
  ASSERT_EQ(clean.files.at(backup_name), old_data);
  const std::string new_data = clean.files.at(data_name);
  ASSERT_NE(new_data, old_data);
  {
    FileContents saved, read;
    ASSERT_TRUE(ReadDataFile(profile, new_data, saved));
    ASSERT_TRUE(ReadDataFile(profile, read_bytes, read));
    ASSERT_EQ(saved.row_count, read.row_count);
  }

  for (const std::vector<Fault>& faults : AllFaults(clean.calls)) {
    SCOPED_TRACE(Describe(faults));
    ++g_faults_tried;
    const Outcome got = RunScenario(sys, files, steps, tail, faults);
    EXPECT_EQ(got.exit_code, 0) << "the program did not go on to its normal end";
    ASSERT_FALSE(got.hits.empty());
    const std::string where = got.hits.back().path;
    // The step the fault hit is the first one whose message is not what a clean run shows,
    // or, when every message is "Succesful", the fault must be one that is ridden out.
    std::size_t failed = steps.size();
    for (std::size_t i = 0; i < got.messages.size(); ++i)
      if (got.messages[i] && *got.messages[i] != "Succesful") {
        failed = i;
        break;
      }
    const std::string expected = ExpectedMessage(got.hits);
    if (expected == "Succesful") {
      EXPECT_EQ(failed, steps.size()) << "a fault the file layer rides out was reported on " << where;
    } else {
      ASSERT_LT(failed, steps.size()) << "the fault on " << where << " was reported nowhere";
      EXPECT_EQ(*got.messages[failed], expected) << steps[failed].what;
      for (std::size_t i = failed + 1; i < got.messages.size(); ++i)
        if (got.messages[i]) {
          EXPECT_EQ(*got.messages[i], "Succesful") << steps[i].what;
        }
    }
    const bool read_ok = failed != 0;
    const bool backup_ok = failed > 1;
    // A failed read leaves a fresh table that Q)uit is asked about and not saved.
    EXPECT_EQ(got.names, (Names{data_name, backup_name}));
    if (got.files.count(data_name)) {
      EXPECT_EQ(got.files.at(data_name), read_ok ? new_data : old_data);
    }
    if (got.files.count(backup_name)) {
      EXPECT_EQ(got.files.at(backup_name), read_ok && backup_ok ? old_data : old_backup);
    }
  }
}

TEST(Faults, EveryStepOfALoadBackupAndSaveFailsInTurnAndNothingIsLost) {
  FaultCount count;
  for (const SuiteApp& app : kSuiteApps) LoadBackupAndSave(app, false);
}

TEST(Faults, EveryStepOfARestoreBackupAndSaveFailsInTurnAndNothingIsLost) {
  FaultCount count;
  for (const SuiteApp& app : kSuiteApps) LoadBackupAndSave(app, true);
}

// A save of a fresh table over a data file that exists, with its backup
// beside it: a plain file, a data file that is a symbolic link to a file
// beside it, and a file system without unnamed files.
TEST(Faults, EveryStepOfASaveFailsInTurnAndTheOldFileStaysWhole) {
  FaultCount count;
  struct Layout {
    const char* what;
    bool linked;
    bool refuse_unnamed;
  };
  for (const Layout layout : {Layout{"plain file", false, false}, Layout{"through a link", true, false},
                              Layout{"no unnamed files", false, true}})
    for (const SuiteApp& app : kSuiteApps) {
      SCOPED_TRACE(std::string(app.name) + ", " + layout.what);
      const AppProfile& profile = app.profile();
      const std::string data_name = "None" + Extension(app), backup_name = "None" + BackupExtension(app);
      // Where the data file's bytes live: the link's target when there is one.
      const std::string stored = layout.linked ? "stored" + Extension(app) : data_name;
      const std::string old_data = DataFile(profile, "None", 4, "Old data");
      const std::string old_backup = DataFile(profile, "None", 1, "Old backup");
      const std::map<std::string, std::string> files{{stored, old_data}, {backup_name, old_backup}};
      std::map<std::string, std::string> links;
      if (layout.linked) links[data_name] = stored;
      Names names{data_name, backup_name};
      if (layout.linked) names.push_back(stored);
      std::sort(names.begin(), names.end());
      // The fresh table never read the old file: the save asks first.
      const std::vector<Step> steps = {{"save", std::string(1, app.key) + " FSy", 22, "Saving data... "}};
      const std::string tail = " QnQ ";

      FaultSys sys;
      sys.RefuseUnnamedFiles(layout.refuse_unnamed);
      const Outcome clean = RunScenario(sys, files, steps, tail, {}, links);
      ASSERT_EQ(clean.exit_code, 0);
      ASSERT_EQ(clean.messages.front(), "Succesful");
      ASSERT_EQ(clean.names, names);
      ASSERT_EQ(clean.links, links);
      const std::string new_data = clean.files.at(stored);
      ASSERT_NE(new_data, old_data);
      // The way the new file was made: named only where unnamed files are refused.
      bool named = false;
      for (const Call& call : clean.calls)
        if (call.op == Op::Open && call.writes && call.path.find("/.None") != std::string::npos) named = true;
      ASSERT_EQ(named, layout.refuse_unnamed);

      for (const std::vector<Fault>& faults : AllFaults(clean.calls)) {
        SCOPED_TRACE(Describe(faults));
        ++g_faults_tried;
        const Outcome got = RunScenario(sys, files, steps, tail, faults, links);
        EXPECT_EQ(got.exit_code, 0);
        ASSERT_FALSE(got.hits.empty());
        const std::string expected = ExpectedMessage(got.hits);
        EXPECT_EQ(got.messages.front(), expected) << "on " << got.hits.back().path;
        EXPECT_EQ(got.names, names);
        EXPECT_EQ(got.links, links);
        EXPECT_EQ(got.File(stored), expected == "Succesful" ? new_data : old_data);
        EXPECT_EQ(got.File(backup_name), old_backup);
      }
    }
}

// An -o output with each of the file layer's calls failing in turn: the
// output is the new bytes or as it was, and nothing else is left beside it.
TEST(Faults, EveryStepOfAnOutputFailsInTurnAndTheOldFileStaysWhole) {
  FaultCount count;
  const std::string bytes = "ref,task\nA1,Dig\n";
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an old output" : "a new output");
    const std::string old = existing ? "old output\n" : "<none>";
    struct Result {
      bool written = false;
      Names names;
      std::string got;
      std::vector<Call> calls;
    };
    auto run = [&](FaultSys& sys, const std::vector<Fault>& faults) {
      Result r;
      ScratchDir dir;
      if (existing) dir.Put("out.csv", old);
      sys.Arm(faults);
      ::testing::internal::CaptureStderr();
      r.written = cli::WriteOutput(dir.path() + "/out.csv", bytes, sys);
      const std::string err = ::testing::internal::GetCapturedStderr();
      r.calls = sys.calls();
      sys.Disarm();
      EXPECT_EQ(r.written, err.empty()) << err;
      r.names = dir.Names();
      r.got = dir.Has("out.csv") ? dir.Get("out.csv") : "<none>";
      return r;
    };
    FaultSys sys;
    const Result clean = run(sys, {});
    ASSERT_TRUE(clean.written);
    ASSERT_EQ(clean.got, bytes);
    ASSERT_FALSE(clean.calls.empty()) << "the output went past the file layer's calls";
    for (const std::vector<Fault>& faults : AllFaults(clean.calls)) {
      SCOPED_TRACE(Describe(faults));
      ++g_faults_tried;
      const Result got = run(sys, faults);
      EXPECT_EQ(got.got, got.written ? bytes : old);
      EXPECT_EQ(got.names, got.got == "<none>" ? Names{} : Names{"out.csv"});
    }
  }
}

// The rescue at the end of the input, with each of its calls failing: the
// rescue file is whole or absent, and the data file and backup are never touched.
TEST(Faults, EveryStepOfARescueFailsInTurnAndTouchesNothingElse) {
  FaultCount count;
  for (const SuiteApp& app : kSuiteApps) {
    SCOPED_TRACE(app.name);
    const AppProfile& profile = app.profile();
    const std::string data_name = "RS" + Extension(app), backup_name = "RS" + BackupExtension(app);
    const std::string rescue_name = data_name + ".save";
    const std::string old_data = DataFile(profile, "RS", 2, "Old data");
    const std::string old_backup = DataFile(profile, "RS", 1, "Old backup");

    auto run = [&](FaultSys& sys, const std::vector<Fault>& faults, std::string& rescued, Names& names,
                   std::vector<Call>& calls) {
      EndableSession s(sys);
      s.dir().Put(data_name, old_data);
      s.dir().Put(backup_name, old_backup);
      s.Run(std::string(1, app.key) + " " + RenameKeys(app));
      sys.Arm(faults);
      ASSERT_TRUE(s.EndInput());
      calls = sys.calls();
      sys.Disarm();
      names = s.dir().Names();
      rescued = s.dir().Has(rescue_name) ? s.dir().Get(rescue_name) : std::string();
      EXPECT_EQ(s.dir().Get(data_name), old_data);
      EXPECT_EQ(s.dir().Get(backup_name), old_backup);
    };

    FaultSys sys;
    std::string clean_rescue;
    Names clean_names;
    std::vector<Call> clean_calls;
    run(sys, {}, clean_rescue, clean_names, clean_calls);
    ASSERT_EQ(clean_names, (Names{data_name, rescue_name, backup_name}));
    FileContents contents;
    ASSERT_TRUE(ReadDataFile(profile, clean_rescue, contents));
    ASSERT_EQ(contents.file_ref, "  RS");
    // The rescue reaches its own new file and the directory, nothing else
    // (the directories on its way only to look at them, for links).
    const std::string rescue_path = "/" + rescue_name;
    auto is_rescue = [&](const std::string& path) {
      return path.size() > rescue_path.size() &&
             path.compare(path.size() - rescue_path.size(), rescue_path.size(), rescue_path) == 0;
    };
    std::string rescue_at;
    for (const Call& call : clean_calls)
      if (call.op == Op::Open && is_rescue(call.path)) rescue_at = call.path;
    ASSERT_FALSE(rescue_at.empty());
    for (const Call& call : clean_calls)
      EXPECT_TRUE(call.directory || is_rescue(call.path) ||
                  (call.op == Op::Lstat && rescue_at.rfind(call.path + "/", 0) == 0))
          << "the rescue reached " << call.path;

    for (const std::vector<Fault>& faults : AllFaults(clean_calls)) {
      SCOPED_TRACE(Describe(faults));
      ++g_faults_tried;
      std::string rescued;
      Names names;
      std::vector<Call> calls;
      run(sys, faults, rescued, names, calls);
      if (names.size() == 3) {
        EXPECT_EQ(names, clean_names);
        EXPECT_EQ(rescued, clean_rescue) << "a rescue file that is not whole";
      } else {
        EXPECT_EQ(names, (Names{data_name, backup_name})) << "something was left behind";
      }
    }
  }
}

}  // namespace
}  // namespace korveda::testing
