#include "console/spool_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "console/end_signal.h"
#include "console/keys.h"

extern char** environ;

namespace korveda {

namespace {

using Clock = std::chrono::steady_clock;

// Enough of lp's output to find its first line; the rest is read and dropped
// so that a talkative lp never stalls on a full pipe.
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

// A spooler that goes away early must not take the program with it: SIGPIPE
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

// Starts lp without a shell, its standard input, output and errors our pipes.
// In a session of its own it cannot reach the terminal the program draws on,
// nor get its keyboard signals, and it can be ended with all it started.
// Returns 0 or the error that kept it from starting.
int StartSpooler(const std::vector<std::string>& arguments, int input, int output, int errors, pid_t& pid) {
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

  std::string program = "lp";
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

// Ends lp and whatever it started, and collects it.
void EndSpooler(pid_t pid) {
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

// The first line that holds something, its control characters made blanks.
std::string FirstLine(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) return line.substr(start);
    at = end + 1;
  }
  return {};
}

// The menu has 41 columns for lp's message: lp's own name and CUPS's "Error - " in
// front of the reason are left out.
std::string Reason(std::string_view text) {
  std::string line = FirstLine(text);
  for (const std::string_view prefix : {"lp:", "Error -"}) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    line.erase(0, prefix.size());
    line.erase(0, line.find_first_not_of(' '));
  }
  return line;
}

std::string StartFailure(int error) {
  switch (error) {
    case ENOENT:
      return "lp: command not found";
    case EACCES:
      return "lp: permission denied";
    default:
      return std::string("lp: ") + std::strerror(error);
  }
}

std::string LimitText(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " seconds";
  return std::to_string(limit.count()) + " ms";
}

}  // namespace

std::vector<std::string> SpoolPrinter::Arguments(const PrintJob& job) {
  std::vector<std::string> arguments{"-t", job.title, "-o", "document-format=text/plain"};
  if (job.condensed) {
    for (const char* option : {"cpi=17", "lpi=8"}) {
      arguments.emplace_back("-o");
      arguments.emplace_back(option);
    }
  }
  return arguments;
}

PrintOutcome SpoolPrinter::EndJob(const PrintJob& description) {
  std::string job;
  job.swap(pending_);
  if (job.empty()) return {};
  if (PendingEndSignal() != 0) throw InputEnded{PendingEndSignal()};

  Pipe input, output, errors;
  if (!input.Make() || !output.Make() || !errors.Make()) return {false, std::string("lp: ") + std::strerror(errno)};
  pid_t pid = -1;
  const int error = StartSpooler(Arguments(description), input.read.get(), output.write.get(), errors.write.get(), pid);
  input.read.Close();
  output.write.Close();
  errors.write.Close();
  if (error != 0) return {false, StartFailure(error)};

  PipeSignalBlock pipe_signal;
  for (Fd* fd : {&input.write, &output.read, &errors.read}) SetNonBlocking(fd->get());
  Fd process(ProcessFd(pid));
  const Clock::time_point deadline = Clock::now() + limit_;
  std::string said, complained;
  std::string_view unsent = job;
  bool exited = false;
  int status = 0;

  for (;;) {
    if (PendingEndSignal() != 0) {
      EndSpooler(pid);
      throw InputEnded{PendingEndSignal()};
    }
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    if (waited == pid || (waited < 0 && errno != EINTR)) {
      exited = waited == pid;
      break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      EndSpooler(pid);
      return {false, "lp did not finish within " + LimitText(limit_)};
    }

    pollfd fds[5];
    nfds_t count = 0;
    int input_at = -1, output_at = -1, errors_at = -1;
    if (input.write.open()) {
      input_at = static_cast<int>(count);
      fds[count++] = {input.write.get(), POLLOUT, 0};
    }
    if (output.read.open()) {
      output_at = static_cast<int>(count);
      fds[count++] = {output.read.get(), POLLIN, 0};
    }
    if (errors.read.open()) {
      errors_at = static_cast<int>(count);
      fds[count++] = {errors.read.get(), POLLIN, 0};
    }
    if (process.open()) fds[count++] = {process.get(), POLLIN, 0};
    if (SignalWakeFd() >= 0) fds[count++] = {SignalWakeFd(), POLLIN, 0};
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (!process.open()) wait = std::min(wait, std::chrono::milliseconds(20));
    if (poll(fds, count, static_cast<int>(wait.count())) < 0) continue;  // a signal: look again
    DrainSignalWake();

    if (input_at >= 0 && fds[input_at].revents != 0) {
      const ssize_t n = write(input.write.get(), unsent.data(), unsent.size());
      if (n > 0) unsent.remove_prefix(static_cast<std::size_t>(n));
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || unsent.empty()) input.write.Close();
    }
    if (output_at >= 0 && fds[output_at].revents != 0 && !ReadSome(output.read.get(), said)) output.read.Close();
    if (errors_at >= 0 && fds[errors_at].revents != 0 && !ReadSome(errors.read.get(), complained)) errors.read.Close();
  }

  // lp has ended: what it wrote before is in the pipes.
  if (output.read.open()) ReadSome(output.read.get(), said);
  if (errors.read.open()) ReadSome(errors.read.get(), complained);
  const bool succeeded = exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (succeeded && unsent.empty()) return {};

  std::string reason = Reason(complained);
  if (reason.empty() && !succeeded) reason = Reason(said);
  if (reason.empty()) {
    if (!exited) {
      reason = "lp could not be waited for";
    } else if (WIFSIGNALED(status)) {
      reason = "lp was ended by signal " + std::to_string(WTERMSIG(status));
    } else if (!succeeded) {
      reason = "lp ended with exit code " + std::to_string(WEXITSTATUS(status));
    } else {
      reason = "lp did not take the whole job";
    }
  }
  return {false, reason};
}

}  // namespace korveda
