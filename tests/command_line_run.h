// The real binary's command line, run by the shell in a directory: its exit
// code, standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <string>

#include "harness.h"
#include "real_program.h"

namespace korveda::testing {

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// The program with these arguments (already quoted for the shell) in the directory.
inline Result Korveda(const ScratchDir& dir, const std::string& arguments) {
  ScratchDir capture;
  const std::string err = capture.path() + "/stderr";
  int status = 0;
  Result result;
  // A group, so that a pipe in the arguments gets the program's standard error too.
  result.out = Shell(
      "cd " + Quote(dir.path()) + " && { " + Quote(KORVEDA_BINARY) + " " + arguments + "; } 2>" + Quote(err), &status);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadFile(err);
  return result;
}

}  // namespace korveda::testing
