// Runs a program as a child process with the given arguments and collects
// everything it writes to standard output and standard error, and how it
// ended. Used by the end-to-end tests to check all three exactly.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace orsolan::tests {

struct ProcessResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // -1 when the process did not exit normally
  int termSignal = 0;
};

// Arguments are passed as they are (any bytes but NUL); standard input is
// /dev/null and the environment is empty. When the test itself has
// ORSOLAN_TEST_WRAPPER set (words separated by spaces, the first an absolute
// path), the program runs under that command, as a memory checker runs it.
[[nodiscard]] ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

// Where the child's standard output goes, for tests of failing writes.
enum class ChildStdout {
  Collected,   // a pipe read into ProcessResult::out
  DevFull,     // /dev/full: every write fails with ENOSPC
  Closed,      // no descriptor 1 at all: EBADF
  BrokenPipe,  // a pipe whose reading end is closed before the child starts
};

struct ProcessSetup {
  ChildStdout out = ChildStdout::Collected;
  bool ignoreSigpipe = false;                  // else SIGPIPE has its default action
  std::optional<rlim_t> addressSpaceLimit;     // RLIMIT_AS of the child, in bytes
};

// RunProcess with the child's standard output, SIGPIPE and address-space
// limit set up as asked (ORSOLAN_TEST_WRAPPER is honoured the same way).
[[nodiscard]] ProcessResult RunProcessWith(const std::string& program, const std::vector<std::string>& args,
                                           const ProcessSetup& setup);

// Whether the programs run under ORSOLAN_TEST_WRAPPER (a memory checker).
[[nodiscard]] bool RunsUnderWrapper();

}  // namespace orsolan::tests
