/*
 * Starts git with fork and exec, drains both its output streams through pipes until each is
 * closed, then reaps the child and folds its end into one number. RunGit does this work;
 * InsideRepository puts a yes-or-no question to git through it and turns the failure into a
 * message. A status of -1 stays in place when a step before the fork, or the fork itself, fails.
 */
#include "cli/git_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace korveda::cli {

namespace {

constexpr int kNotStarted = 127;

// Closes what it holds when it goes.
struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int& end : fd)
      if (end >= 0) close(end);
  }
  // Close-on-exec drops the pipe ends themselves when git starts; the copies that dup2 makes on
  // descriptors 1 and 2 do not carry the flag, so git keeps just those.
  bool Open() { return pipe2(fd, O_CLOEXEC) == 0; }
  void CloseEnd(int which) {
    close(fd[which]);
    fd[which] = -1;
  }
};

}  // namespace

GitRun RunGit(const std::vector<std::string>& args) {
  GitRun run;
  // Everything the child needs is made before fork: after it, only exec.
  std::vector<std::string> words{"git"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must not grow or change from here until
  // exec.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Output for reading, never a pager or a question on the terminal.
  std::vector<std::string> settings{"GIT_PAGER=cat", "GIT_TERMINAL_PROMPT=0"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view setting(*entry);
    if (setting.rfind("GIT_PAGER=", 0) != 0 && setting.rfind("GIT_TERMINAL_PROMPT=", 0) != 0)
      settings.emplace_back(setting);
  }
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  Pipe out, err;
  if (!out.Open() || !err.Open()) return run;
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) return run;
  const pid_t pid = fork();
  if (pid < 0) {
    close(null);
    return run;
  }
  if (pid == 0) {
    if (dup2(null, STDIN_FILENO) < 0 || dup2(out.fd[1], STDOUT_FILENO) < 0 || dup2(err.fd[1], STDERR_FILENO) < 0)
      _exit(kNotStarted);
    execvpe("git", argv.data(), envp.data());
    _exit(kNotStarted);
  }
  close(null);
  // The parent has to give up its write ends: while it held one, read would never report the end
  // of the stream and the loop below would not finish.
  out.CloseEnd(1);
  err.CloseEnd(1);
  // Both pipes at once, so that neither fills while the other is read.
  pollfd polls[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open_ends = 2;
  char buffer[65536];
  while (open_ends > 0) {
    if (poll(polls, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      const ssize_t got = read(polls[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        polls[i].fd = -1;
        --open_ends;
        continue;
      }
      into[i]->append(buffer, static_cast<std::size_t>(got));
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return run;
  // An exit with 1 gives 1; an end by SIGKILL (9) gives 128 + 9 = 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  // execvp failed: git is not there (a git that prints nothing and exits 127 is no git either).
  if (run.status == kNotStarted && run.err.empty()) run.status = -1;
  return run;
}

bool InsideRepository(const std::string& directory, std::string& problem) {
  const GitRun run = RunGit({"-C", directory, "rev-parse", "--is-inside-work-tree"});
  // Inside the .git directory itself git exits 0 but prints false, so the text counts as well as
  // the status.
  if (run.status == 0 && run.out.rfind("true", 0) == 0) return true;
  if (run.status < 0) {
    problem = "git is not installed (apt-get install git)";
  } else {
    problem = (directory == "." ? std::string("this directory") : "'" + directory + "'") +
              " is not in a git repository (git init makes one; see 'Keeping a project in git' in the README)";
  }
  return false;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace korveda::cli
