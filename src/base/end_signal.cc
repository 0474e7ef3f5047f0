#include "base/end_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace korveda {

namespace {

volatile std::sig_atomic_t g_end_signal = 0;
int g_wake[2] = {-1, -1};

extern "C" void OnEndSignal(int signal) {
  if (g_end_signal == 0) g_end_signal = signal;
  WakeSignalWaiters();
}

}  // namespace

void WakeSignalWaiters() {
  const int saved = errno;
  if (g_wake[1] >= 0) {
    [[maybe_unused]] const ssize_t n = write(g_wake[1], "x", 1);
  }
  errno = saved;
}

void InstallEndSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  // Every signal whose default would end the program at once, losing the work
  // that is not saved yet.
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGVTALRM, SIGPROF,
                           SIGXCPU, SIGIO, SIGSTKFLT})
    sigaction(signal, &action, nullptr);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaction(signal, &action, nullptr);
  // Past a file-size limit a write then fails with EFBIG, which a save reports.
  std::signal(SIGXFSZ, SIG_IGN);
}

int PendingEndSignal() { return g_end_signal; }

int SignalWakeFd() { return g_wake[0]; }

void DrainSignalWake() {
  if (g_wake[0] < 0) return;
  char drain[64];
  while (read(g_wake[0], drain, sizeof drain) > 0) {
  }
}

}  // namespace korveda
