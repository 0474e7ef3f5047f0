/*
 * Runs a program as a child on its own pseudo-terminal, types keys into it and works out when it
 * wants the next one. Start comes first, then WaitIdle and Send in turn, then WaitExit. WaitIdle
 * drains the master side and, once that is quiet, lets ProcessWaits judge the child by its /proc
 * entries. Send stores the child's count of voluntary context switches before it writes, and
 * ProcessWaits compares against it. When a needed /proc entry cannot be read, watching_ turns
 * false for the rest of the session and silence alone decides.
 */
#include "bench/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

namespace korveda::bench {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace {

// An empty file still sets ok, so a caller that needs content tests for it itself.
std::string ReadProcFile(const std::string& path, bool& ok) {
  std::ifstream in(path);
  std::stringstream out;
  out << in.rdbuf();
  ok = in.is_open() && !in.bad();
  return out.str();
}

// The system calls a terminal program sleeps in while it waits for a key.
bool IsKeyWaitCall(long number) {
  // The calls inside #ifdef do not exist on every Linux architecture, so each is compiled in just
  // where the headers define its number.
  switch (number) {
    case SYS_read:
    case SYS_ppoll:
    case SYS_pselect6:
    case SYS_epoll_pwait:
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
#endif
      return true;
    default:
      return false;
  }
}

}  // namespace

PtySession::PtySession(PtyOptions options) : options_(std::move(options)) {}

PtySession::~PtySession() {
  // A child already collected must not be signalled, as its pid may belong to another process by
  // now. The blocking Reap leaves no zombie behind.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

bool PtySession::Start() {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    error_ = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  // The child opens the terminal by name after it has become session leader; an inherited
  // descriptor would not make it the controlling terminal.
  char slave_name[128];
  if (ttyname_r(slave_, slave_name, sizeof slave_name) != 0) {
    error_ = std::string("ttyname: ") + std::strerror(errno);
    return false;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // The parent keeps its slave end open for the whole session: ProcessWaits asks it for unread
  // input, and while it is open a read of the master does not fail with EIO once the child has
  // gone.
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  std::vector<std::string> env_strings = {"TERM=" + options_.term, "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  const char* path = std::getenv("PATH");
  env_strings.push_back("PATH=" + options_.path_prefix + (path ? path : "/usr/bin:/bin"));
  if (const char* home = std::getenv("HOME")) env_strings.push_back(std::string("HOME=") + home);
  std::vector<char*> env;
  // Pointers are taken only after the last push_back, since a growing vector moves its strings and
  // would leave earlier pointers dangling.
  for (std::string& text : env_strings) env.push_back(text.data());
  env.push_back(nullptr);
  std::string binary = options_.binary;
  std::vector<std::string> arguments = options_.arguments;
  std::vector<char*> argv = {binary.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // posix_spawn rather than fork: a forked copy of this process would add its
  // own pages to the child's peak memory and its page tables to the start-up time.
  // The child leads a new session; the terminal it opens first becomes its own.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, slave_name, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawn_file_actions_addchdir_np(&actions, options_.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  started_ = Now();
  last_byte_ = started_;
  const int failed = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number instead of setting errno. With pid_ back at -1 the
  // destructor has nothing to kill.
  if (failed != 0) {
    pid_ = -1;
    error_ = "cannot start " + binary + ": " + std::strerror(failed);
    return false;
  }
  // ReadAvailable reads until nothing is left, which on a blocking descriptor would hang after the
  // last byte.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool PtySession::Reap(bool block) {
  // A child can be collected only once, so the outcome is kept in exited_ and later calls answer
  // from it.
  if (exited_) return true;
  int status = 0;
  const pid_t got = wait4(pid_, &status, block ? 0 : WNOHANG, &usage_);
  if (got == pid_) {
    exited_ = true;
    status_ = status;
    return true;
  }
  return false;
}

bool PtySession::ReadAvailable(std::string& bytes) {
  bool any = false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      any = true;
      ++pieces_;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (any) last_byte_ = Now();
  return any;
}

long PtySession::VoluntarySwitches() {
  bool ok = false;
  const std::string status = ReadProcFile("/proc/" + std::to_string(pid_) + "/status", ok);
  // The same text ends the nonvoluntary line, but the kernel prints the voluntary count first and
  // find stops there. A result of -1 means that no count is to be had.
  const std::size_t at = status.find("voluntary_ctxt_switches:");
  if (!ok || at == std::string::npos) return -1;
  return std::strtol(status.c_str() + at + std::strlen("voluntary_ctxt_switches:"), nullptr, 10);
}

// The program waits for a key when it sleeps in a read or poll of its
// terminal, has taken every byte sent to it, and has slept again since the
// last key was sent (so it is not still sleeping through the key's arrival).
bool PtySession::ProcessWaits() {
  bool ok = false;
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid_) + "/stat", ok);
  // The program name stands in parentheses and may itself hold a ')', so the search runs from the
  // end: in "12 (a) b) S 1" the state letter is two places after the last ')'.
  const std::size_t paren = stat.rfind(')');
  if (!ok || paren == std::string::npos || paren + 2 >= stat.size()) {
    watching_ = false;
    return false;
  }
  if (stat[paren + 2] != 'S') return false;
  const std::string call = ReadProcFile("/proc/" + std::to_string(pid_) + "/syscall", ok);
  if (!ok || call.empty()) {
    watching_ = false;
    return false;
  }
  // The process woke up between the two reads, so it is busy after all.
  if (call.compare(0, 7, "running") == 0) return false;
  char* end = nullptr;
  const long number = std::strtol(call.c_str(), &end, 10);
  if (end == call.c_str() || !IsKeyWaitCall(number)) return false;
  // A program with a child still running (the print spooler) waits for it, not for a key.
  const std::string children =
      ReadProcFile("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children", ok);
  if (ok && children.find_first_not_of(' ') != std::string::npos) return false;
  if (switches_at_send_ >= 0) {
    const long switches = VoluntarySwitches();
    if (switches < 0) {
      watching_ = false;
      return false;
    }
    // With 41 stored at the send, 41 still means the old sleep, while 42 means it has run and gone
    // to sleep again.
    if (switches <= switches_at_send_) return false;
  }
  int unread = 0;
  if (ioctl(slave_, FIONREAD, &unread) != 0 || unread > 0) return false;
  return true;
}

void PtySession::NotePeakMemory() {
  bool ok = false;
  const std::string status = ReadProcFile("/proc/" + std::to_string(pid_) + "/status", ok);
  const std::size_t at = status.find("VmHWM:");
  // A process that has just ended has no such line; the earlier peak then stays.
  if (!ok || at == std::string::npos) return;
  peak_kib_ = std::max(peak_kib_, std::strtol(status.c_str() + at + 6, nullptr, 10));
}

bool PtySession::WaitIdle(std::string& bytes) {
  const std::size_t had = bytes.size();
  const double deadline = Now() + options_.key_timeout_ms / 1000.0;
  double quiet_since = Now();
  for (;;) {
    // Unwatched, the poll is cut into slices of at most 10 ms, so the exit and the deadline are
    // looked at several times in one quiet period: 80 ms takes about eight empty polls.
    const int window = watching_ ? options_.settle_ms : std::min(options_.quiet_ms, 10);
    pollfd fd{master_, POLLIN, 0};
    const int ready = poll(&fd, 1, window);
    if (ready > 0 && (fd.revents & POLLIN)) {
      if (ReadAvailable(bytes)) quiet_since = Now();
      continue;
    }
    // The child may have written between the empty poll and its end, so the rest is read before
    // returning. exited() tells this case from a key wait.
    if (Reap(false)) {
      ReadAvailable(bytes);
      return true;
    }
    const double now = Now();
    const double quiet_ms = (now - quiet_since) * 1000.0;
    if (watching_) {
      // At start-up the program must have drawn something before its first wait counts.
      const bool drawn = switches_at_send_ >= 0 || bytes.size() > had;
      if (quiet_ms >= options_.settle_ms && drawn && ProcessWaits()) {
        ReadAvailable(bytes);
        NotePeakMemory();
        return true;
      }
    } else if (quiet_ms >= options_.quiet_ms) {
      NotePeakMemory();
      return true;
    }
    if (now > deadline) {
      error_ = "no key wait within " + std::to_string(options_.key_timeout_ms) + " ms";
      return false;
    }
  }
}

void PtySession::Send(std::string_view bytes) {
  // Taken before the write: a later count could already include the sleep that follows the key,
  // and ProcessWaits would then wait for one more.
  switches_at_send_ = watching_ ? VoluntarySwitches() : -1;
  if (switches_at_send_ < 0) watching_ = false;
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The master is non-blocking, so a full input buffer shows as EAGAIN; the loop pauses and
      // sends the remaining bytes.
      pollfd fd{master_, POLLOUT, 0};
      poll(&fd, 1, 10);
    } else {
      error_ = std::string("write: ") + std::strerror(errno);
      return;
    }
  }
}

bool PtySession::WaitExit(int timeout_ms) {
  const double deadline = Now() + timeout_ms / 1000.0;
  std::string discard;
  while (!Reap(false)) {
    pollfd fd{master_, POLLIN, 0};
    poll(&fd, 1, 5);
    // Draining goes on during the wait, since a child blocked on a full terminal buffer could not
    // reach its exit.
    ReadAvailable(discard);
    if (Now() > deadline) {
      kill(pid_, SIGKILL);
      // Collecting the killed child fills status_ and usage_ even though the result is false.
      Reap(true);
      error_ = "the program did not end within " + std::to_string(timeout_ms) + " ms";
      return false;
    }
  }
  return true;
}

}  // namespace korveda::bench
