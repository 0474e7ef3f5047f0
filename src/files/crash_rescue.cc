#include "files/crash_rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string_view>

namespace korveda {

namespace {

// Two plans: the one a crash finds ready, and the spare the next is made in.
// Never freed, so that a crash in the program's last moments finds them whole.
CrashRescuePlan* Plans() {
  static CrashRescuePlan* const plans = new CrashRescuePlan[2];
  return plans;
}

// The ready plan's index, -1 while none is.
volatile std::sig_atomic_t g_ready = -1;

// Appends to a fixed buffer; false once it would not fit.
class Path {
 public:
  bool Add(std::string_view text) {
    if (text.size() >= sizeof bytes_ - length_) return false;
    std::memcpy(bytes_ + length_, text.data(), text.size());
    length_ += text.size();
    bytes_[length_] = '\0';
    return true;
  }
  bool AddNumber(unsigned n) {
    char digits[12];
    std::size_t count = 0;
    do {
      digits[sizeof digits - 1 - count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0 && count < sizeof digits);
    return Add({digits + sizeof digits - count, count});
  }
  void Cut(std::size_t length) {
    length_ = length;
    bytes_[length_] = '\0';
  }
  std::size_t length() const { return length_; }
  const char* c_str() const { return bytes_; }
  std::string_view view() const { return {bytes_, length_}; }

 private:
  char bytes_[PATH_MAX + 32] = {};
  std::size_t length_ = 0;
};

void Tell(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The rescue as a new file in the directory, as ".save", ".save.1" ... up to
// ".save.999"; false where the directory takes none (full, read-only, gone).
bool WriteInto(const std::string& directory, const CrashRescuePlan& plan, Path& path) {
  path.Cut(0);
  if (!path.Add(directory) || (directory != "/" && !path.Add("/"))) return false;
  const std::size_t directory_length = path.length();
  if (!path.Add(plan.name) || !path.Add(".save")) return false;
  const std::size_t base_length = path.length();
  for (unsigned n = 0; n < 1000; ++n) {
    path.Cut(base_length);
    if (n > 0 && (!path.Add(".") || !path.AddNumber(n))) return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = WriteAll(fd, plan.bytes) && fsync(fd) == 0;
    if (close(fd) != 0 && errno != EINTR) {
      unlink(path.c_str());
      return false;
    }
    if (!written) {
      unlink(path.c_str());
      return false;
    }
    // The new name itself on disk, as a save's.
    Path dir;
    if (dir.Add(path.view().substr(0, directory_length))) {
      const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
      }
    }
    return true;
  }
  return false;
}

}  // namespace

void PrepareCrashRescue(CrashRescuePlan plan) {
  const int spare = g_ready == 0 ? 1 : 0;
  Plans()[spare] = std::move(plan);
  // The plan is whole before a crash can find it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_ready = spare;
}

void ClearCrashRescue() { g_ready = -1; }

bool CrashRescueReady() { return g_ready >= 0; }

void WriteCrashRescue() {
  const int ready = g_ready;
  if (ready < 0) return;
  g_ready = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const CrashRescuePlan& plan = Plans()[ready];
  static Path path;
  const int saved = errno;
  for (const std::string& directory : plan.directories) {
    if (!WriteInto(directory, plan, path)) continue;
    Tell("korveda: ");
    Tell(plan.what);
    Tell("written to ");
    Tell(path.view());
    Tell("\n");
    errno = saved;
    return;
  }
  Tell("korveda: ");
  Tell(plan.what);
  Tell("could not be written anywhere (tried ");
  for (std::size_t i = 0; i < plan.directories.size(); ++i) {
    if (i > 0) Tell(", ");
    Tell(plan.directories[i]);
  }
  Tell(")\n");
  errno = saved;
}

}  // namespace korveda
