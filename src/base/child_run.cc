#include "base/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "base/end_signal.h"

extern char** environ;

namespace korveda {

namespace {

// Enough of a child's output to find its first lines; the rest is read and
// dropped so that a talkative child never stalls on a full pipe.
constexpr std::size_t kKeptOutput = 4096;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
  bool Make() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read.Reset(fds[0]);
    write.Reset(fds[1]);
    return true;
  }
};

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A child that goes away early must not take the program with it: SIGPIPE
// stays blocked while the job is handed over, and one it raised is taken off
// again.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigemptyset(&pipe_signal_);
    sigaddset(&pipe_signal_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal_, &old_mask_);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalBlock() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec none{};
      sigtimedwait(&pipe_signal_, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

 private:
  sigset_t pipe_signal_, old_mask_;
  bool was_pending_ = false;
};

// Starts the child without a shell, its standard input, output and errors our pipes.
// In a session of its own it cannot reach the terminal the program draws on,
// nor get its keyboard signals, and it can be ended with all it started.
// Returns 0 or the error that kept it from starting.
int StartChild(const std::string& name, const std::vector<std::string>& arguments, int input, int output, int errors,
               pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  std::string program = name;
  std::vector<char*> argv{program.data()};
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// A descriptor that becomes readable when the process ends, -1 where the
// kernel has none (then the wait looks at the process every few milliseconds).
int ProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Ends the child and whatever it started, and collects it.
void EndChild(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Reads what is there; false once the writer has closed its end.
bool ReadSome(int fd, std::string& kept) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      const std::size_t room = kKeptOutput - std::min(kKeptOutput, kept.size());
      kept.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

bool ChildRun::Succeeded() const { return start_error == 0 && exited && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments, std::string_view input,
                  std::chrono::milliseconds limit, Stopwatch& stopwatch) {
  ChildRun run;
  Pipe in, out, err;
  if (!in.Make() || !out.Make() || !err.Make()) {
    run.start_error = errno;
    return run;
  }
  pid_t pid = -1;
  run.start_error = StartChild(program, arguments, in.read.get(), out.write.get(), err.write.get(), pid);
  in.read.Close();
  out.write.Close();
  err.write.Close();
  if (run.start_error != 0) return run;

  PipeSignalBlock pipe_signal;
  for (Fd* fd : {&in.write, &out.read, &err.read}) SetNonBlocking(fd->get());
  Fd process(ProcessFd(pid));
  const Stopwatch::TimePoint deadline = stopwatch.Now() + limit;
  std::string_view unsent = input;
  if (unsent.empty()) in.write.Close();

  for (;;) {
    if (PendingEndSignal() != 0) {
      EndChild(pid);
      throw InputEnded{PendingEndSignal()};
    }
    const pid_t waited = waitpid(pid, &run.status, WNOHANG);
    if (waited == pid || (waited < 0 && errno != EINTR)) {
      run.exited = waited == pid;
      break;
    }
    const Stopwatch::TimePoint now = stopwatch.Now();
    if (now >= deadline) {
      EndChild(pid);
      run.timed_out = true;
      return run;
    }

    pollfd fds[5];
    nfds_t count = 0;
    int input_at = -1, output_at = -1, errors_at = -1;
    if (in.write.open()) {
      input_at = static_cast<int>(count);
      fds[count++] = {in.write.get(), POLLOUT, 0};
    }
    if (out.read.open()) {
      output_at = static_cast<int>(count);
      fds[count++] = {out.read.get(), POLLIN, 0};
    }
    if (err.read.open()) {
      errors_at = static_cast<int>(count);
      fds[count++] = {err.read.get(), POLLIN, 0};
    }
    if (process.open()) fds[count++] = {process.get(), POLLIN, 0};
    if (SignalWakeFd() >= 0) fds[count++] = {SignalWakeFd(), POLLIN, 0};
    auto wait = stopwatch.Slice(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    if (!process.open()) wait = std::min(wait, std::chrono::milliseconds(20));
    if (poll(fds, count, static_cast<int>(wait.count())) < 0) continue;  // a signal: look again
    DrainSignalWake();

    if (input_at >= 0 && fds[input_at].revents != 0) {
      const ssize_t n = write(in.write.get(), unsent.data(), unsent.size());
      if (n > 0) unsent.remove_prefix(static_cast<std::size_t>(n));
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || unsent.empty()) in.write.Close();
    }
    if (output_at >= 0 && fds[output_at].revents != 0 && !ReadSome(out.read.get(), run.said)) out.read.Close();
    if (errors_at >= 0 && fds[errors_at].revents != 0 && !ReadSome(err.read.get(), run.complained)) err.read.Close();
  }

  // It has ended: what it wrote before is in the pipes.
  if (out.read.open()) ReadSome(out.read.get(), run.said);
  if (err.read.open()) ReadSome(err.read.get(), run.complained);
  run.took_all = unsent.empty();
  return run;
}

}  // namespace korveda
