// The real program on a pseudo-terminal of 80x25: keys in, the bytes it sends
// to the terminal out, and its resource use when it ends.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace korveda::bench {

struct PtyOptions {
  std::string binary;
  std::string directory;
  /// Silence that must follow the last byte before the program counts as
  /// waiting, when it is also seen blocked on its terminal.
  int settle_ms = 2;
  /// Silence alone that counts as waiting, where the process cannot be watched.
  int quiet_ms = 80;
  /// Longest wait for one key's output.
  int key_timeout_ms = 5000;
  /// Put in front of PATH (ends with ':' when set).
  std::string path_prefix = {};
  /// The terminal type the program is told.
  std::string term = "xterm-256color";
  /// Arguments after the program's name.
  std::vector<std::string> arguments = {};
};

class PtySession {
 public:
  explicit PtySession(PtyOptions options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Starts the program; false (with error()) when it could not.
  bool Start();

  /// Waits until the program waits for a key (or ends) and returns the bytes
  /// it wrote since the last call. False on a timeout.
  bool WaitIdle(std::string& bytes);

  void Send(std::string_view bytes);

  /// Waits for the end of the program (killing it after the timeout).
  bool WaitExit(int timeout_ms);

  bool exited() const { return exited_; }
  int status() const { return status_; }
  const rusage& usage() const { return usage_; }
  /// Seconds from the start to the last byte of the latest WaitIdle.
  double last_byte_seconds() const { return last_byte_ - started_; }
  /// True when waits are seen in the process's state rather than guessed from silence.
  bool watching() const { return watching_; }
  /// The program's peak resident memory (VmHWM) in KiB, as last seen at a key
  /// wait. Its ru_maxrss would also count the pages of whoever started it.
  long peak_kib() const { return peak_kib_; }
  /// Reads of the terminal side that returned bytes: how many pieces the output came in.
  std::size_t pieces() const { return pieces_; }
  const std::string& error() const { return error_; }

 private:
  bool ProcessWaits();
  long VoluntarySwitches();
  bool Reap(bool block);
  bool ReadAvailable(std::string& bytes);
  void NotePeakMemory();

  PtyOptions options_;
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  bool exited_ = false;
  int status_ = 0;
  rusage usage_{};
  double started_ = 0;
  double last_byte_ = 0;
  long switches_at_send_ = -1;
  bool watching_ = true;
  std::size_t pieces_ = 0;
  long peak_kib_ = 0;
  std::string error_;
};

/// Monotonic seconds.
double Now();

}  // namespace korveda::bench
