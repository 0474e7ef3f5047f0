#include "real_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace korveda::testing {

std::string Quote(std::string_view text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Shell(const std::string& command, int* status) {
  std::string out;
  if (FILE* pipe = popen((command + " </dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
  }
  return out;
}

std::string Chomp(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string DebianTool(const std::string& command, const std::string& package) {
  std::string found = Chomp(Shell("command -v " + Quote(command) + " 2>/dev/null"));
  if (found.empty() && geteuid() == 0) {
    Shell("export DEBIAN_FRONTEND=noninteractive; (apt-get -o DPkg::Lock::Timeout=120 install -y -qq " +
          Quote(package) + " || (apt-get update -qq && apt-get -o DPkg::Lock::Timeout=120 install -y -qq " +
          Quote(package) + ")) >/dev/null 2>&1");
    found = Chomp(Shell("command -v " + Quote(command) + " 2>/dev/null"));
  }
  return found;
}

const std::string& TmuxPath() {
  static const std::string path = DebianTool("tmux", "tmux");
  return path;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<pid_t> FindProgram(const std::string& dir) {
  char binary[PATH_MAX];
  if (!realpath(KORVEDA_BINARY, binary)) return std::nullopt;
  std::optional<pid_t> found;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* entry = readdir(proc)) {
      const std::string name = entry->d_name;
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      char exe[PATH_MAX] = {}, cwd[PATH_MAX] = {};
      const std::string base = "/proc/" + name;
      if (readlink((base + "/exe").c_str(), exe, sizeof exe - 1) <= 0) continue;
      if (readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1) <= 0) continue;
      // A rebuild while the test runs leaves the running program's file "(deleted)".
      const std::string path = exe;
      if ((path == binary || path == std::string(binary) + " (deleted)") && std::string(cwd) == dir)
        found = std::stoi(name);
    }
    closedir(proc);
  }
  return found;
}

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
