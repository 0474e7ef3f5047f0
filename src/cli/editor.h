// The user's editor run on a file, as crontab -e runs it, and the signals
// that end an edit: a hang-up, SIGTERM or a SIGINT sent to this process ends
// the editor as well, so that the edit can clean up and end by that signal.
#pragma once

#include <string>

namespace korveda::cli {

/// $VISUAL, else $EDITOR, else vi, as crontab and git choose.
std::string EditorCommand();

struct EditorEnd {
  /// The editor's exit status, 128 + the signal that ended it, or -1 when it
  /// could not be run.
  int status = -1;
  /// A signal that ends the edit; the editor has been ended for it.
  int signal = 0;
};

/// While it lives, SIGHUP, SIGTERM and SIGINT are caught: one that comes
/// while the editor runs ends the editor (SIGTERM, then SIGKILL when it does
/// not go), and every one is kept for the edit to end by. A Ctrl-C typed at
/// the terminal while the editor runs is the editor's (vi cancels a command
/// with it); Ctrl-\ is the editor's alone, as system(3) has it.
class EditSignals {
 public:
  EditSignals();
  ~EditSignals();
  EditSignals(const EditSignals&) = delete;
  EditSignals& operator=(const EditSignals&) = delete;

  /// Runs the editor command through sh with the file's name as its one
  /// argument (never part of the command text); at once, without running
  /// it, when a signal is pending already.
  EditorEnd Run(const std::string& editor, const std::string& path);
  /// The signal that came, or 0.
  int Pending() const;
  /// Ends the process by the signal, as it would have ended without the handler.
  [[noreturn]] void EndBy(int signal);
};

}  // namespace korveda::cli
