// The temporary names of saves: random, with the process's id in them, so
// that the leftovers of a save whose process is gone can be found and removed.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "files/file_system_internal.h"

namespace korveda {

namespace {

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAlphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The process id in a temporary name of the file's saves, or 0 for any other
// name: ".<file>.tmp<pid>.<letters and digits>".
pid_t TempOwner(std::string_view name, std::string_view base) {
  const std::string prefix = "." + std::string(base) + ".tmp";
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 9 || dot + 1 == name.size()) return 0;
  pid_t pid = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i < dot && (name[i] < '0' || name[i] > '9')) return 0;
    if (i > dot && !IsAlphanumeric(name[i])) return 0;
    if (i < dot) pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// Where the system gives no random bytes: the clock and a count, mixed, which
// a neighbour can still not read off the directory beforehand.
std::uint64_t FallbackRandom() {
  static std::uint64_t count = 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                    (++count * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::uint64_t>(getpid()) << 48);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

// The temporary name of a save of the file: the process's id in it tells a
// later save whether the process that left it still runs, and the random
// letters after it that no other user can choose the name beforehand and
// block the save with a file or a directory of their own.
std::string FileSystem::TempName(const std::string& path) {
  static constexpr char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  unsigned char bytes[12];
  if (sys_.Random(bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) {
    for (std::size_t i = 0; i < sizeof bytes; i += 6) {
      const std::uint64_t x = FallbackRandom();
      for (std::size_t j = 0; j < 6 && i + j < sizeof bytes; ++j)
        bytes[i + j] = static_cast<unsigned char>(x >> (8 * j));
    }
  }
  std::string letters;
  for (const unsigned char b : bytes) letters += kLetters[b % 62];
  return DirectoryOf(path) + "/." + BaseOf(path) + ".tmp" + std::to_string(getpid()) + "." + letters;
}

void FileSystem::RemoveLeftovers(const std::string& path) {
  const std::string directory = DirectoryOf(path), base = BaseOf(path);
  std::vector<std::string> names;
  if (sys_.ListDirectory(directory.c_str(), names) != 0) return;
  for (const std::string& name : names) {
    const pid_t owner = TempOwner(name, base);
    if (owner <= 0) continue;
    // This process saves one file at a time, so its own names are left
    // overs too; another process that still runs (EPERM: one of another
    // user) may be in the middle of its save.
    if (owner != getpid() && (sys_.Kill(owner, 0) == 0 || errno != ESRCH)) continue;
    sys_.Unlink((directory + "/" + name).c_str());
  }
}

}  // namespace korveda
