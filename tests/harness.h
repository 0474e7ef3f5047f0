// Runs the whole program from its title screen on a script of keys, with a
// fixed date, a captured printer and a scratch directory for its files, and
// reads back the screen, the files and the printed bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/printer.h"
#include "framework/file_system.h"
#include "framework/platform.h"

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
  /// Names of the files in the directory, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

class Session {
 public:
  explicit Session(Date today = {2026, 12, 22}, SysCalls& sys = SysCalls::Real());

  /// Runs the program from its start on the keys; the run ends when the
  /// program exits or when the keys are used up. Returns *this.
  Session& Run(std::string_view keys);

  /// The exit code when the program ended by itself.
  std::optional<int> exit_code() const { return exit_code_; }

  /// Screen row 1-25 as 80 characters, and its bright marks ('#' bright, '.' normal).
  std::string Line(int row) const { return console_.screen().Line(row); }
  std::string Bright(int row) const { return console_.screen().BrightMarks(row); }
  /// Screen row with trailing blanks removed.
  std::string Trimmed(int row) const;
  /// The whole screen, 25 lines with trailing blanks removed.
  std::string Screen() const;
  int CursorColumn() const { return console_.screen().cursor_column; }
  int CursorRow() const { return console_.screen().cursor_row; }

  ScratchDir& dir() { return dir_; }
  CapturePrinter& printer() { return printer_; }
  FixedClock& clock() { return clock_; }
  ScriptKeys& keys() { return keys_; }
  Platform& platform() { return platform_; }

 private:
  ScratchDir dir_;
  FixedClock clock_;
  ScriptKeys keys_{std::string_view{}};
  CapturePrinter printer_;
  FileSystem files_;
  Console console_;
  Platform platform_;
  std::optional<int> exit_code_;
};

/// The bytes of a file written line by line with CR LF ends.
std::string CrLf(std::initializer_list<std::string_view> lines);

}  // namespace korveda::testing
