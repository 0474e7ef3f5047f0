#include "cli/editor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace korveda::cli {

namespace {

constexpr int kEnding[] = {SIGHUP, SIGTERM, SIGINT};
// How long an editor has to save its own state (vi its swap file) once told to end.
constexpr unsigned kGraceSeconds = 3;

volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_editor = 0;

void OnEnding(int signal, siginfo_t* info, void*) {
  // The terminal sends a typed Ctrl-C to the editor too, which takes it as a key.
  if (signal == SIGINT && g_editor > 0 && info != nullptr && info->si_code == SI_KERNEL) return;
  if (g_signal == 0) g_signal = signal;
  if (g_editor > 0) {
    kill(static_cast<pid_t>(g_editor), SIGTERM);
    alarm(kGraceSeconds);
  }
}

void OnAlarm(int) {
  if (g_editor > 0) kill(static_cast<pid_t>(g_editor), SIGKILL);
}

struct Saved {
  struct sigaction ending[3];
  struct sigaction alarm;
};
Saved g_saved;

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEnding) sigaddset(&set, signal);
  sigaddset(&set, SIGALRM);
  return set;
}

}  // namespace

std::string EditorCommand() {
  for (const char* name : {"VISUAL", "EDITOR"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  return "vi";
}

EditSignals::EditSignals() {
  g_signal = 0;
  g_editor = 0;
  struct sigaction action {};
  action.sa_sigaction = OnEnding;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEnding); ++i) sigaction(kEnding[i], &action, &g_saved.ending[i]);
  struct sigaction alarm_action {};
  alarm_action.sa_handler = OnAlarm;
  alarm_action.sa_flags = SA_RESTART;
  sigemptyset(&alarm_action.sa_mask);
  sigaction(SIGALRM, &alarm_action, &g_saved.alarm);
}

EditSignals::~EditSignals() {
  for (std::size_t i = 0; i < std::size(kEnding); ++i) sigaction(kEnding[i], &g_saved.ending[i], nullptr);
  sigaction(SIGALRM, &g_saved.alarm, nullptr);
}

int EditSignals::Pending() const { return g_signal; }

EditorEnd EditSignals::Run(const std::string& editor, const std::string& path) {
  EditorEnd end;
  if ((end.signal = g_signal) != 0) return end;
  struct sigaction ignore {
  }, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGQUIT, &ignore, &old_quit);
  // Blocked until the editor's pid is known, so that no signal misses it.
  const sigset_t ending = EndingSet();
  sigset_t old_mask;
  sigprocmask(SIG_BLOCK, &ending, &old_mask);
  const pid_t pid = fork();
  if (pid == 0) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < std::size(kEnding); ++i)
      sigaction(kEnding[i], g_saved.ending[i].sa_handler == SIG_IGN ? &g_saved.ending[i] : &fallback, nullptr);
    sigaction(SIGALRM, &fallback, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    // exec: the editor is the child itself, so that ending the child ends the editor.
    const std::string command = "exec " + editor + " \"$1\"";
    execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) g_editor = pid;
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  if (pid > 0) {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    g_editor = 0;
    alarm(0);
    if (got == pid)
      end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  sigaction(SIGQUIT, &old_quit, nullptr);
  end.signal = g_signal;
  return end;
}

void EditSignals::EndBy(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // A signal that was ignored when the program started (nohup) ends nothing: end as it would.
  std::_Exit(128 + signal);
}

}  // namespace korveda::cli
