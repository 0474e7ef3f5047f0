/*
 * Puts the program on the slave end of a new pseudo-terminal in a forked child, with that terminal
 * as its standard streams. The parent keeps the master end and returns it with the child's pid, so
 * closing the one and reaping the other are left to the caller.
 */
#include "pty_program.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace korveda::testing {

PtyProgram StartWithoutControllingTerminal(const std::string& dir) {
  PtyProgram program;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return program;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    return program;
  }
  const std::string slave = ptsname(master);
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  const std::string binary = KORVEDA_BINARY;
  char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
  char term[] = "TERM=xterm";
  char locale[] = "LC_ALL=C.UTF-8";
  char* envp[] = {term, locale, nullptr};
  const pid_t child = fork();
  if (child == 0) {
    // setsid leaves the inherited terminal and O_NOCTTY declines this one, so closing the master
    // sends no SIGHUP.
    setsid();
    const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0 || chdir(dir.c_str()) != 0) _exit(98);
    ioctl(fd, TIOCSWINSZ, &size);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    execve(argv[0], argv, envp);
    _exit(99);
  }
  program.master = master;
  program.pid = child;
  return program;
}

}  // namespace korveda::testing
