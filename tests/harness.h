// Runs the whole program from its title screen on a script of keys, with a
// fixed date, a captured printer and a scratch directory for its files, and
// reads back the screen, the files and the printed bytes.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "console/area.h"
#include "console/console.h"
#include "files/file_system.h"
#include "framework/platform.h"
#include "printing/printer.h"
#include "text.h"

namespace korveda::testing {

/// A new empty directory under the system's temporary directory, removed with its files.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

  void Put(std::string_view name, std::string_view bytes) const;
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  /// Names of the files in the directory, sorted, without the lock files
  /// that a running copy of the program leaves beside its data files.
  std::vector<std::string> Names() const;
  /// Names of all the files in the directory, lock files included, sorted.
  std::vector<std::string> AllNames() const;

 private:
  std::string path_;
};

/// The names in a directory, sorted, without "." and "..".
std::vector<std::string> DirectoryNames(const std::string& path);

/// Keys handed over from the test to the program, which runs on a thread of
/// its own; the test reads the screen only while the program waits for a key.
class SteppedKeys : public KeySource {
 public:
  Key WaitKey(const Screen& screen) override;
  /// Adds keys and returns once the program has used them all and waits for
  /// the next key, or has ended.
  void Feed(const std::vector<Key>& keys);
  /// Queues keys without waiting for the program to take them.
  void Add(std::string_view script);
  /// The keys queued and not yet taken are gone, as typed-ahead keys are on a terminal.
  void DropPendingKeys() override;
  /// Makes the key wait throw InputEnded from now on.
  void Close();
  void MarkFinished();
  std::size_t Waits() const { return waits_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Key> queue_;
  bool waiting_ = false;
  bool closed_ = false;
  bool finished_ = false;
  std::size_t waits_ = 0;
};

class Session {
 public:
  explicit Session(Date today = {2026, 12, 22}, SysCalls& sys = SysCalls::Real());
  /// A further copy of the program on the files of `dir` (another session's
  /// shared_dir()), with keys, screen and printer of its own.
  explicit Session(std::shared_ptr<ScratchDir> dir, SysCalls& sys = SysCalls::Real());
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Types the keys. The first call starts the program at its title screen;
  /// later calls go on where it waits. Returns once the program has taken
  /// every key and waits for the next one, or has ended.
  Session& Run(std::string_view keys);
  /// Runs this in place of the whole program (set before the first Run).
  void SetProgram(std::function<int(Platform&)> program) { program_main_ = std::move(program); }
  /// True once the program has ended (by itself or because input ended).
  bool ended() const { return ended_; }

  /// The exit code when the program ended by itself.
  std::optional<int> exit_code() const { return exit_code_; }

  /// Screen row 1-25 as 80 characters, and its bright marks ('#' bright, '.' normal).
  std::string Line(int row) const { return console_.screen().Line(row); }
  std::string Bright(int row) const { return console_.screen().BrightMarks(row); }
  /// Screen row with trailing blanks removed.
  std::string Trimmed(int row) const;
  /// The whole screen, 25 lines with trailing blanks removed.
  std::string Screen() const;
  /// The rows of a screen area cut to its columns, trailing blanks removed
  /// unless asked to keep them.
  std::vector<std::string> Lines(const Area& area, bool keep_blanks = false) const;
  /// The same joined by '\n' (no line end after the last): a one-row area reads as its text.
  std::string Text(const Area& area, bool keep_blanks = false) const;
  int CursorColumn() const { return console_.screen().cursor_column; }
  int CursorRow() const { return console_.screen().cursor_row; }

  ScratchDir& dir() { return *dir_; }
  std::shared_ptr<ScratchDir> shared_dir() const { return dir_; }
  CapturePrinter& printer() { return printer_; }
  FixedClock& clock() { return clock_; }
  SteppedKeys& keys() { return keys_; }
  Platform& platform() { return platform_; }

 private:
  std::shared_ptr<ScratchDir> dir_;
  FixedClock clock_;
  SteppedKeys keys_;
  CapturePrinter printer_;
  FileSystem files_;
  Console console_;
  Platform platform_;
  std::optional<int> exit_code_;
  bool ended_ = false;
  std::function<int(Platform&)> program_main_;
  std::thread program_;
};

/// The text of the title screen's first row, as every screen of the shell starts.
inline const std::string kSuiteTitleLine = "    KORVEDA   version 1.1";

/// The title area's first row (an application's name, without the file
/// reference beside it), trailing blanks removed.
std::string TitleLine(const Session& s);

/// Screen row 21 to 25 of the menu area, columns 1 to 41, trailing blanks removed.
std::string MenuLine(const Session& s, int row);

/// F)ile L)oad of a reference, the key after the result, n at the backup question.
inline std::string Load(std::string_view name) { return "FL" + std::string(name) + "<ret> n"; }

}  // namespace korveda::testing
