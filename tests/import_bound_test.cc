// What an import may cost: it reads at most kImportLimit bytes, refuses JSON
// nested deeper than an export, and answers a refused input of any size
// quickly in little memory. On the real binary, its memory read from /proc
// as it exits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "apps/suite_apps.h"
#include "base/utf8.h"
#include "cli/import.h"
#include "command_line_run.h"
#include "data_file_text.h"
#include "harness.h"
#include "real_program.h"
#include "table/data_file.h"

namespace korveda::testing {
namespace {

// A full table of the widest fields: every character `c`, every amount the
// longest a data file holds.
DataSet Widest(const AppProfile& profile, const std::string& c) {
  auto full = [&](std::size_t width) {
    std::string text;
    for (std::size_t i = 0; i < width; ++i) text += c;
    return text;
  };
  DataSet data = TableOf(
      profile, profile.capacity,
      [&](int, std::size_t f) { return full(static_cast<std::size_t>(profile.text_widths[f])); },
      [](int, std::size_t) { return -1.7976931348623157e308; }, [&](int, std::size_t) { return full(2); });
  data.file_ref = full(4);
  data.description = full(30);
  for (int i = 0; i < profile.key_texts.count; ++i)
    data.key_texts.push_back(full(static_cast<std::size_t>(profile.key_texts.width)));
  return data;
}

TEST(ImportBound, TheWidestExportOfEveryTableFitsSeveralTimesOverAndIsImported) {
  // 4-byte characters are the widest in CSV; in JSON a control character is, as \u0001.
  std::size_t widest = 0;
  for (const SuiteApp& app : kSuiteApps) {
    for (const auto& [format, c] : {std::pair<std::string, std::string>{"csv", "\xf0\x9f\x98\x80"},
                                    std::pair<std::string, std::string>{"json", "\x01"}}) {
      // A SCHEDULE goes only to JSON: CSV has no place for its key texts.
      if (format == "csv" && app.profile().key_texts.count > 0) continue;
      ScratchDir dir;
      const DataSet data = Widest(app.profile(), c);
      const std::string ext(app.profile().data_extension);
      dir.Put("WIDE" + ext, WriteDataFile(app.profile(), data));
      const Result exported = Korveda(dir, "export WIDE" + ext + " --format " + format + " -o wide." + format);
      ASSERT_EQ(exported.code, 0) << exported.err;
      const std::size_t size = dir.Get("wide." + format).size();
      std::printf("%s %s export: %zu bytes\n", app.name.data(), format.c_str(), size);
      widest = std::max(widest, size);
      const Result imported = Korveda(dir, "import wide." + format + " --to WIDE" + ext + " --force");
      EXPECT_EQ(imported.code, 0) << app.name << " " << format << ": " << imported.err;
    }
  }
  std::printf("the bound: %zu bytes, %.1f times the widest export\n", cli::kImportLimit,
              static_cast<double>(cli::kImportLimit) / static_cast<double>(widest));
  EXPECT_GE(cli::kImportLimit, 3 * widest);
}

struct Measured {
  int code = -1;
  std::string err;
  /// The peak resident memory of the program's own image (VmHWM), -1 when it could not be read.
  long peak_kib = -1;
  /// All the bytes its reads returned (rchar), -1 when they could not be read.
  long read_kib = -1;
  double seconds = 0;  // shown, never asserted on
};

// VmHWM of a process stopped at its exit: the high-water mark of the image it
// runs, without what a fork copied from this test before its exec (which
// getrusage's ru_maxrss would count).
long ReadOf(pid_t pid) {
  const std::string io = ReadFile("/proc/" + std::to_string(pid) + "/io");
  const std::size_t at = io.find("rchar:");
  return at == std::string::npos ? -1 : std::stol(io.substr(at + 6)) / 1024;
}

long PeakOf(pid_t pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// `korveda import IN --to T.ACT` in the directory, its standard input the
// file `stdin_file` or, when `feed` is given, a pipe that a thread writes
// `head` and then `feed` `repeat` times into (until the program stops reading).
Measured Import(const ScratchDir& dir, const std::string& in, const std::string& stdin_file,
                const std::string& head = "", const std::string& feed = "", std::size_t repeat = 0) {
  ScratchDir capture;
  const std::string err_path = capture.path() + "/stderr";
  int fds[2] = {-1, -1};
  if (!feed.empty() && pipe2(fds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> words{KORVEDA_BINARY, "import", in, "--to", "T.ACT"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The leak checker stops every thread with ptrace of its own, which this process's tracing would keep out.
  std::vector<char*> envp;
  // Past the bound by far, the program is stopped rather than left to take the machine's memory.
  std::string no_leak_check = "ASAN_OPTIONS=detect_leaks=0:hard_rss_limit_mb=1024";
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (std::string_view(*variable).rfind("ASAN_OPTIONS=", 0) != 0) envp.push_back(*variable);
  envp.push_back(no_leak_check.data());
  envp.push_back(nullptr);
  const std::string input = stdin_file.empty() ? "/dev/null" : dir.path() + "/" + stdin_file;
  // The writer sees EPIPE, not the signal, when the program stops reading.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
#if !defined(KORVEDA_SANITIZED)
    const rlimit most{1u << 30, 1u << 30};
    setrlimit(RLIMIT_AS, &most);
#endif
    const int in_fd = feed.empty() ? open(input.c_str(), O_RDONLY) : fds[0];
    const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out_fd = open("/dev/null", O_WRONLY);
    if (in_fd < 0 || err_fd < 0 || out_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
        chdir(dir.path().c_str()) != 0)
      _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  std::thread writer;
  if (!feed.empty()) {
    close(fds[0]);
    writer = std::thread([&] {
      for (std::size_t i = 0; i <= repeat; ++i) {
        const std::string& bytes = i == 0 ? head : feed;
        std::size_t done = 0;
        while (done < bytes.size()) {
          const ssize_t put = write(fds[1], bytes.data() + done, bytes.size() - done);
          if (put < 0 && errno == EINTR) continue;
          if (put <= 0) break;
          done += static_cast<std::size_t>(put);
        }
        if (done < bytes.size()) break;
      }
      close(fds[1]);
    });
  }
  // And stopped after ten seconds, a slow refusal failing the test instead of holding it.
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 100 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended) kill(pid, SIGKILL);
  });
  Measured run;
  int status = 0;
  // Stopped at its exec, then once more as it exits, while its memory is still its own to read.
  if (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
      long pass_on = 0;
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        run.peak_kib = PeakOf(pid);
        run.read_kib = ReadOf(pid);
      } else {
        pass_on = WSTOPSIG(status);
      }
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(pass_on));
    }
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ended = true;
  watchdog.join();
  if (writer.joinable()) writer.join();
  sigaction(SIGPIPE, &old, nullptr);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(err_path);
  return run;
}

#if defined(KORVEDA_SANITIZED)
// The sanitizers' own memory comes on top (about 20 MiB for any of these
// inputs); the faults this guards against cost gigabytes.
constexpr long kMemoryBoundKib = 48 * 1024;
#else
constexpr long kMemoryBoundKib = 32 * 1024;
#endif
// An input is read up to its 1 MiB bound and no further; the program's own
// start (its libraries, the sanitizers' look at its maps) reads a few hundred
// KiB more. Reading all of a refused input would be 100 MiB here.
constexpr long kReadBoundKib = 8 * 1024;

TEST(ImportBound, AnyRefusedInputIsAnsweredAfterReadingLittleInLittleMemory) {
  ScratchDir dir;
  const std::string row = "R,t,A,B,.,.\r\n";
  {
    // 100 MB of CSV on disk, a block at a time.
    std::string block = "Ref,Task or action to be completed,For,By,(Y/.),When\r\n";
    while (block.size() < (1u << 20)) block += row;
    FILE* file = std::fopen((dir.path() + "/big.csv").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), file), block.size());
    std::fclose(file);
  }
  // Inputs under the bound that hold far more than a table: one record of a
  // million fields, and a list of a third of a million objects.
  // (Its last field holds a value: empty fields after the named ones are a spreadsheet's, and ignored.)
  dir.Put("wide.csv", "Ref,Task or action to be completed,For,By,(Y/.),When\r\n" + std::string(1000000, ',') + "x");
  std::string objects = "{\"rows\": [{}";
  while (objects.size() < 1000000) objects += ",{}";
  dir.Put("objects.json", objects + "]}");
  dir.Put("deep40k.json", std::string(40000, '['));
  dir.Put("deep100k.json", "{\"rows\": " + std::string(100000, '['));
  const std::string json_row =
      "{\"Ref\": \"R\", \"Task or action to be completed\": \"t\", \"For\": \"A\", \"By\": \"B\", \"(Y/.)\": \".\", "
      "\"When\": \".\"},\n";
  std::string json_block;
  while (json_block.size() < 65536) json_block += json_row;
  const std::size_t hundred_mb = 100'000'000 / json_block.size();
  const std::string too_large = "bytes an import reads (no export of a table comes near it); nothing written\n";
  const std::string too_deep = "lists and objects nested deeper than the 3 levels of an export; nothing written\n";
  struct Case {
    std::string what;
    Measured run;
    std::string message;  // how standard error ends
  };
  const Case cases[] = {
      {"[ x 40,000 from a file", Import(dir, "deep40k.json", ""), "line 1: " + too_deep},
      {"[ x 40,000 on standard input", Import(dir, "-", "deep40k.json"), "line 1: " + too_deep},
      {"[ x 100,000 from a file", Import(dir, "deep100k.json", ""), "line 1: " + too_deep},
      {"[ x 100,000 on standard input", Import(dir, "-", "deep100k.json"), "line 1: " + too_deep},
      {"a record of a million fields", Import(dir, "wide.csv", ""),
       "line 2: 1000001 fields where the header has 6; nothing written\n"},
      {"a third of a million objects", Import(dir, "objects.json", ""),
       "line 1: more values than any export of this table holds; nothing written\n"},
      {"100 MB of CSV from a file", Import(dir, "big.csv", ""), too_large},
      {"100 MB of CSV on standard input", Import(dir, "-", "big.csv"), too_large},
      {"100 MB of JSON rows through a pipe", Import(dir, "-", "", "{\"rows\": [\n", json_block, hundred_mb), too_large},
  };
  for (const Case& c : cases) {
    std::printf("%-36s exit %d, %.3f s, peak %ld KiB, read %ld KiB\n", c.what.c_str(), c.run.code, c.run.seconds,
                c.run.peak_kib, c.run.read_kib);
    EXPECT_EQ(c.run.code, 1) << c.what << ": " << c.run.err;
    EXPECT_EQ(c.run.err.rfind("korveda: ", 0), 0u) << c.what << ": " << c.run.err;
    EXPECT_TRUE(c.run.err.size() >= c.message.size() &&
                c.run.err.compare(c.run.err.size() - c.message.size(), c.message.size(), c.message) == 0)
        << c.what << ": " << c.run.err;
    EXPECT_GE(c.run.read_kib, 0) << c.what << ": what the program read could not be seen";
    EXPECT_LT(c.run.read_kib, kReadBoundKib) << c.what;
    EXPECT_GT(c.run.peak_kib, 0) << c.what << ": the program's memory could not be read (ptrace refused?)";
    EXPECT_LT(c.run.peak_kib, kMemoryBoundKib) << c.what;
  }
  EXPECT_FALSE(dir.Has("T.ACT"));
}

}  // namespace
}  // namespace korveda::testing
