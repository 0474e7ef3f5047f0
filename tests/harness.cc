/*
 * Runs a whole program on a thread of its own while the test's thread feeds it keys and looks at
 * the screen it drew. The first Session::Run starts that thread; each call hands its keys to
 * SteppedKeys and comes back once the program has used them up and waits for more, or has ended.
 * One mutex and one condition variable carry this hand-over in both directions. The session's
 * files live in a ScratchDir, which several sessions may share.
 */
#include "harness.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "files/file_lock.h"
#include "framework/areas.h"
#include "shell/suite.h"

namespace korveda::testing {

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korveda-test-XXXXXX";
  // mkdtemp writes the real name over the X's in place, so the pattern must be a writable buffer
  // and is the path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With what a test put in it: directories, links (never followed) and all.
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Put(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ + "/" + std::string(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as empty text; Has tells the two apart.
std::string ScratchDir::Get(std::string_view name) const {
  std::ifstream in(path_ + "/" + std::string(name), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool ScratchDir::Has(std::string_view name) const {
  return access((path_ + "/" + std::string(name)).c_str(), F_OK) == 0;
}

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names = AllNames();
  std::erase_if(names, [](const std::string& name) { return IsLockFileName(name); });
  return names;
}

std::vector<std::string> ScratchDir::AllNames() const { return DirectoryNames(path_); }

std::vector<std::string> DirectoryNames(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorted names can be compared with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

Key SteppedKeys::WaitKey(const Screen&) {
  std::unique_lock lock(mutex_);
  ++waits_;
  if (queue_.empty() && !closed_) {
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !queue_.empty() || closed_; });
    waiting_ = false;
  }
  // Keys still queued at Close are handed out first; only then does the wait end by exception.
  if (queue_.empty()) throw InputEnded{};
  Key key = std::move(queue_.front());
  queue_.pop_front();
  return key;
}

void SteppedKeys::Feed(const std::vector<Key>& keys) {
  std::unique_lock lock(mutex_);
  for (const Key& key : keys) queue_.push_back(key);
  changed_.notify_all();
  // waiting_ stays true until the woken program gets the lock back, so the queue must be empty
  // too, or Feed would return before its keys were used.
  changed_.wait(lock, [&] { return finished_ || (waiting_ && queue_.empty()); });
}

// Doesn't wait for the keys to be used, so the program's own thread may call it; Feed would wait
// there for itself.
void SteppedKeys::Add(std::string_view script) {
  std::lock_guard lock(mutex_);
  for (Key& key : ParseKeys(script)) queue_.push_back(std::move(key));
}

void SteppedKeys::DropPendingKeys() {
  std::lock_guard lock(mutex_);
  queue_.clear();
  changed_.notify_all();
}

void SteppedKeys::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

void SteppedKeys::MarkFinished() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

Session::Session(Date today, SysCalls& sys) : Session(std::make_shared<ScratchDir>(), sys) { clock_.Set(today); }

Session::Session(std::shared_ptr<ScratchDir> dir, SysCalls& sys)
    : dir_(std::move(dir)),
      clock_({2026, 12, 22}),
      files_(dir_->path(), sys),
      console_(keys_, clock_),
      platform_{console_, printer_, files_} {}

Session::~Session() {
  // Must come before the join: it wakes a program blocked in WaitKey, which would otherwise never
  // end.
  keys_.Close();
  if (program_.joinable()) program_.join();
}

Session& Session::Run(std::string_view keys) {
  // Still joinable after the program has ended, so a later Run starts no second one.
  if (!program_.joinable()) {
    program_ = std::thread([this] {
      try {
        exit_code_ = program_main_ ? program_main_(platform_) : RunSuite(platform_);
      } catch (const InputEnded&) {
      }
      ended_ = true;
      // Comes last: its lock makes the exit code and ended_ visible to the thread that Feed
      // releases.
      keys_.MarkFinished();
    });
  }
  keys_.Feed(ParseKeys(keys));
  return *this;
}

std::string Session::Trimmed(int row) const { return Trim(Line(row)); }

std::string Session::Screen() const {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) out += Trimmed(row) + "\n";
  return out;
}

std::vector<std::string> Session::Lines(const Area& area, bool keep_blanks) const {
  std::vector<std::string> lines;
  for (int row = area.top; row <= area.bottom; ++row) {
    std::string line;
    // Cell by cell: a character of several bytes is one column.
    for (int column = area.left; column <= area.right; ++column) line += console_.screen().At(column, row).ch;
    lines.push_back(keep_blanks ? line : Trim(line));
  }
  return lines;
}

std::string Session::Text(const Area& area, bool keep_blanks) const {
  std::string text;
  for (const std::string& line : Lines(area, keep_blanks)) text += line + "\n";
  if (!text.empty()) text.pop_back();
  return text;
}

std::string TitleLine(const Session& s) { return s.Lines(kTitleArea)[0]; }

std::string MenuLine(const Session& s, int row) {
  return s.Lines(kMenuArea).at(static_cast<std::size_t>(row - kMenuArea.top));
}

}  // namespace korveda::testing
