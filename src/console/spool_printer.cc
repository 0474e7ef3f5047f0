#include "console/spool_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace korveda {

namespace {

// Writes the whole job into the pipe. A spooler that goes away early must not
// take the program with it: SIGPIPE stays blocked for the write, and one it
// raised is taken off again.
bool WriteAll(int fd, std::string_view bytes) {
  sigset_t pipe_signal, old_mask, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  sigemptyset(&pending);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  bool ok = true;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!ok && errno == EPIPE && !was_pending) {
    const timespec none{};
    sigtimedwait(&pipe_signal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return ok;
}

// Starts lp without a shell, its standard input the read end of `input`, its
// output and errors to /dev/null. In a session of its own it cannot reach the
// terminal the program draws on, nor get its keyboard signals.
bool StartSpooler(bool raw, int input, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  char lp[] = "lp";
  char option[] = "-o";
  char plain_format[] = "document-format=text/plain";
  char raw_format[] = "raw";
  char* argv[] = {lp, option, raw ? raw_format : plain_format, nullptr};
  const int error = posix_spawnp(&pid, lp, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0;
}

}  // namespace

bool SpoolPrinter::IsRawJob(std::string_view job) {
  for (const char c : job) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 && byte != '\r' && byte != '\n' && byte != '\f') return true;
  }
  return false;
}

bool SpoolPrinter::EndJob() {
  std::string job;
  job.swap(pending_);
  if (job.empty()) return true;

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  pid_t pid = -1;
  const bool started = StartSpooler(IsRawJob(job), pipe_fds[0], pid);
  close(pipe_fds[0]);
  const bool delivered = started && WriteAll(pipe_fds[1], job);
  close(pipe_fds[1]);
  if (!started) return false;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return delivered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace korveda
