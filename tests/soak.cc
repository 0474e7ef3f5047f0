#include "soak.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "console/console.h"
#include "framework/platform.h"
#include "harness.h"
#include "shell/suite.h"
#include "table/data_file.h"

namespace korveda::testing {

namespace {

// Lets every call through, and notes any that reaches outside the directory.
class Fence : public SysCalls {
 public:
  explicit Fence(std::string dir) : dir_(std::move(dir)) {}
  int Open(const char* path, int flags, mode_t mode) override {
    Check("open", path);
    return SysCalls::Open(path, flags, mode);
  }
  int Rename(const char* from, const char* to) override {
    Check("rename", from);
    Check("rename", to);
    return SysCalls::Rename(from, to);
  }
  int Unlink(const char* path) override {
    Check("unlink", path);
    return SysCalls::Unlink(path);
  }
  int Stat(const char* path, struct stat* info) override {
    Check("stat", path);
    return SysCalls::Stat(path, info);
  }
  int Lstat(const char* path, struct stat* info) override {
    Check("lstat", path);
    return SysCalls::Lstat(path, info);
  }
  // The new name only: the file linked in is an unnamed one, by its descriptor.
  int Linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) override {
    Check("linkat", to);
    return SysCalls::Linkat(from_dir, from, to_dir, to, flags);
  }
  int ListDirectory(const char* path, std::vector<std::string>& names) override {
    Check("list", path);
    return SysCalls::ListDirectory(path, names);
  }
  std::vector<std::string> violations;
  std::size_t calls = 0;

 private:
  void Check(const char* what, const std::string& path) {
    ++calls;
    // The directory itself (flushed after a rename), or a name directly in it.
    const std::string inside = dir_ + "/";
    bool ok = path == dir_;
    if (!ok && path.compare(0, inside.size(), inside) == 0) {
      const std::string name = path.substr(inside.size());
      ok = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
    }
    // A look at one of the directory's own ancestors, as a save's walk of
    // its path makes to judge any link on the way, reads nothing of theirs.
    if (!ok && std::string_view(what) == "lstat" && !path.empty() && path.back() != '/')
      ok = dir_.compare(0, path.size() + 1, path + "/") == 0;
    if (!ok && violations.size() < 10) violations.push_back(std::string(what) + " " + path);
  }
  std::string dir_;
};

// Prints nothing; every seventh job fails, as a printer that is off would.
class NullPrinter : public Printer {
 public:
  void Send(std::string_view bytes) override { pending_ += bytes.size(); }
  bool HasJob() const override { return pending_ > 0; }
  PrintOutcome EndJob(const PrintJob& /*job*/) override {
    pending_ = 0;
    if (++jobs % 7 == 0) return {false, "lp: printer off"};
    return {};
  }
  int jobs = 0;

 private:
  std::size_t pending_ = 0;
};

// Random keys, with a look at the screen at every wait.
class RandomKeys : public KeySource {
 public:
  RandomKeys(unsigned long seed, std::size_t budget) : random_(seed), budget_(budget) {}

  Key WaitKey(const Screen& screen) override {
    CheckScreen(screen);
    ++keys_in[where];
    if (given_ >= budget_) throw InputEnded{};
    // A save over a file the table did not come from wants a Y, which the
    // letters give too rarely for a run to leave its applications: a user
    // answers it as often as not.
    if (Asks(screen, "overwrite (y/n)?") && Between(0, 1)) pending_.push_front(Key::Char("y"));
    if (pending_.empty()) Generate();
    Key key = std::move(pending_.front());
    pending_.pop_front();
    {
      std::lock_guard lock(history_mutex_);
      history_.push_back(key.ToScript());
      if (history_.size() > 200) history_.pop_front();
    }
    ++given_;
    progress.store(given_, std::memory_order_relaxed);
    return key;
  }

  std::string History() {
    std::lock_guard lock(history_mutex_);
    std::string out;
    for (const std::string& key : history_) out += key;
    return out;
  }

  std::size_t given() const { return given_; }
  std::atomic<std::size_t> progress{0};
  std::vector<std::string> failures;
  std::map<std::string, std::size_t> keys_in;
  /// The application that runs, or "suite".
  std::string where = "suite";

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // Whether the menu's question line holds the text.
  static bool Asks(const Screen& screen, std::string_view text) {
    std::string line;
    for (int column = 1; column <= kScreenColumns; ++column) line += screen.At(column, 22).ch;
    return line.find(text) != std::string::npos;
  }

  std::string Printable() {
    static const char* const kOthers[] = {
        "\xc3\xa9", "\xe2\x82\xac", "\xe6\x97\xa5", "\xf0\x9f\x98\x80", "\xff", "\x80", "<", " ", ".", "/"};
    if (Between(0, 4) == 0) return kOthers[Between(0, 9)];
    return std::string(1, static_cast<char>(Between(33, 126)));
  }

  void Generate() {
    const int pick = Between(0, 999);
    if (pick < 400) {
      // Letters, the menus' own more often; Q)uit less, so that a run goes deeper.
      static const std::string kMenuLetters = "FDUSPLRCMAYNTOWBIHVEKGX";
      std::string letter(1, pick < 280 ? kMenuLetters[static_cast<std::size_t>(Between(0, 22))]
                                       : static_cast<char>(Between('A', 'Z')));
      if (letter == "Q" && Between(0, 2) != 0) letter = "M";
      if (Between(0, 1)) letter[0] = static_cast<char>(letter[0] - 'A' + 'a');
      pending_.push_back(Key::Char(letter));
    } else if (pick < 520) {
      pending_.push_back(Key::Char(std::string(1, static_cast<char>(Between('0', '9')))));
    } else if (pick < 660) {
      pending_.push_back(Key::Enter());
    } else if (pick < 700) {
      pending_.push_back(Key::Escape());
    } else if (pick < 740) {
      pending_.push_back(Key::Backspace());
    } else if (pick < 790) {
      static const char* const kFunctionKeys[] = {"up",   "down", "left", "right", "home", "end", "pgup",
                                                  "pgdn", "f1",   "f2",   "f10",   "ins",  "del"};
      pending_.push_back(Key::Function(kFunctionKeys[Between(0, 12)]));
    } else if (pick < 794) {
      // A long entry, past the line's 126 characters at times.
      const int length = Between(20, 160);
      for (int i = 0; i < length; ++i) pending_.push_back(Key::Char(Printable()));
      pending_.push_back(Key::Enter());
    } else if (pick < 920) {
      // A short entry: row and column numbers and file names that meet again.
      static const char* const kShort[] = {"1",  "2",  "15", "16", "180", "171", "181", "0", "a", "ab",
                                           "AB", "b1", " a", "X",  "3",   "-1",  "99",  "C", "9"};
      for (std::string_view c : utf8::Chars(kShort[Between(0, 18)])) pending_.push_back(Key::Char(c));
      pending_.push_back(Key::Enter());
    } else {
      pending_.push_back(Key::Char(Printable()));
    }
  }

  void CheckScreen(const Screen& screen) {
    if (failures.size() >= 10) return;
    if (screen.cursor_column < 1 || screen.cursor_column > kScreenColumns || screen.cursor_row < 1 ||
        screen.cursor_row > kScreenRows)
      failures.push_back("cursor off the screen at " + std::to_string(screen.cursor_column) + "," +
                         std::to_string(screen.cursor_row) + " after " + History());
    // Every cell holds one character; only checked now and then, it costs.
    if (given_ % 97 == 0) {
      for (int row = 1; row <= kScreenRows; ++row)
        for (int column = 1; column <= kScreenColumns; ++column)
          if (utf8::CharCount(screen.At(column, row).ch) != 1) {
            failures.push_back("a cell that is not one character at " + std::to_string(column) + "," +
                               std::to_string(row) + " after " + History());
            return;
          }
    }
  }

  std::mt19937_64 random_;
  std::size_t budget_;
  std::size_t given_ = 0;
  std::deque<Key> pending_;
  std::mutex history_mutex_;
  std::deque<std::string> history_;
};

const AppProfile* ProfileOf(const std::string& name) {
  struct Kind {
    const char* data;
    const char* backup;
    const AppProfile& (*profile)();
  };
  static const Kind kinds[] = {{".ACT", ".AXT", DecisionProfile},
                               {".REG", ".RXG", RegisterProfile},
                               {".BUD", ".BXD", BudgetProfile},
                               {".SHD", ".SXD", ScheduleProfile}};
  // A rescue file is its data file's name with ".save" and perhaps a number.
  std::string base = name;
  if (const std::size_t save = base.find(".save"); save != std::string::npos) base = base.substr(0, save);
  for (const Kind& kind : kinds)
    for (const char* extension : {kind.data, kind.backup}) {
      const std::string ext = extension;
      if (base.size() >= ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
        return &kind.profile();
    }
  return nullptr;
}

// Every file in the directory is a data file, a backup or a rescue file that loads.
void CheckFiles(const ScratchDir& dir, SoakResult& result) {
  for (const std::string& name : dir.Names()) {
    const AppProfile* profile = ProfileOf(name);
    if (!profile) {
      result.failures.push_back("a file that is no data file: " + name);
      continue;
    }
    FileContents contents;
    if (!ReadDataFile(*profile, dir.Get(name), contents))
      result.failures.push_back("a file that does not load: " + name);
    ++result.files_checked;
  }
}

}  // namespace

SoakResult RunSoak(unsigned long seed, std::size_t keys, std::chrono::seconds stall_limit) {
  SoakResult result;
  // The program runs in an empty directory of its own, which must stay empty:
  // its files belong in the directory its file layer is given.
  char cwd_buffer[4096];
  const std::string cwd = getcwd(cwd_buffer, sizeof cwd_buffer) ? cwd_buffer : "";
  ScratchDir here;
  if (cwd.empty() || chdir(here.path().c_str()) != 0) {
    result.failures.push_back("cannot change to a directory of its own");
    return result;
  }

  ScratchDir dir;
  Fence fence(dir.path());
  FileSystem files(dir.path(), fence);
  FixedClock clock({2026, 12, 22});
  RandomKeys source(seed, keys);
  NullPrinter printer;
  Console console(source, clock);
  Platform platform{console, printer, files};

  // The watchdog: the program must come back for a key within the limit.
  std::mutex mutex;
  std::condition_variable stop;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    std::size_t seen = source.progress.load();
    auto last = std::chrono::steady_clock::now();
    while (!stop.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; })) {
      const std::size_t now = source.progress.load();
      if (now != seen) {
        seen = now;
        last = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - last > stall_limit) {
        std::fprintf(stderr, "soak: no key asked for in %lld s after key %zu; the last keys: %s\n",
                     static_cast<long long>(stall_limit.count()), now, source.History().c_str());
        std::abort();
      }
    }
  });

  // The suite's own applications, each noted while it runs.
  const SuiteApplications applications = [&source, standard = StandardApplications()](Platform& p,
                                                                                      const SuiteApp& app) {
    source.where = std::string(app.name);
    standard(p, app);
    source.where = "suite";
  };
  for (;;) {
    try {
      RunSuite(platform, applications);
      ++result.program_ends;
      CheckFiles(dir, result);
    } catch (const InputEnded&) {
      break;
    } catch (const std::exception& error) {
      result.failures.push_back(std::string("exception: ") + error.what() + " after " + source.History());
      break;
    }
    if (source.given() >= keys) break;
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  stop.notify_all();
  watchdog.join();

  CheckFiles(dir, result);
  result.keys = source.given();
  result.print_jobs = printer.jobs;
  result.file_calls = fence.calls;
  result.keys_in = source.keys_in;
  for (const std::string& failure : source.failures) result.failures.push_back(failure);
  for (const std::string& violation : fence.violations)
    result.failures.push_back("outside the directory: " + violation);
  for (const std::string& name : DirectoryNames(here.path()))
    result.failures.push_back("a file in the current directory: " + name);
  if (chdir(cwd.c_str()) != 0) result.failures.push_back("cannot change back to " + cwd);
  if (result.keys < keys)
    result.failures.push_back("the program stopped asking for keys at " + std::to_string(result.keys));
  return result;
}

}  // namespace korveda::testing
