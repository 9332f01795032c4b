// Runs a program as a child process with the given arguments and collects
// everything it writes to standard output and standard error, and how it
// ended. Used by the end-to-end tests to check all three exactly.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orsolan::tests {

struct ProcessResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // -1 when the process did not exit normally
  int termSignal = 0;
};

// What the program gets as standard input: bytes through a pipe (written as
// the program reads, closed after the last one; the program may stop reading
// early), a file opened read-only, or nothing at all (descriptor 0 closed).
struct PipedInput {
  std::string bytes;
};
struct OpenedInput {
  std::string path;
};
struct ClosedInput {};
using ProcessInput = std::variant<PipedInput, OpenedInput, ClosedInput>;

// Where the child's standard output goes, for tests of failing writes.
enum class ChildStdout {
  Collected,   // a pipe read into ProcessResult::out
  DevFull,     // /dev/full: every write fails with ENOSPC
  Closed,      // no descriptor 1 at all: EBADF
  BrokenPipe,  // a pipe whose reading end is closed before the child starts
};

struct ProcessSetup {
  ProcessInput in = OpenedInput{"/dev/null"};
  ChildStdout out = ChildStdout::Collected;
  bool ignoreSigpipe = false;               // else SIGPIPE has its default action
  std::optional<rlim_t> addressSpaceLimit;  // RLIMIT_AS of the child, in bytes
};

// Arguments are passed as they are (any bytes but NUL); the environment is
// empty. When the test itself has ORSOLAN_TEST_WRAPPER set (words separated
// by spaces, the first an absolute path), the program runs under that
// command, as a memory checker runs it.
[[nodiscard]] ProcessResult RunProcessWith(const std::string& program, const std::vector<std::string>& args,
                                           const ProcessSetup& setup);

// Standard input /dev/null, standard output collected.
[[nodiscard]] ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

// Standard input as given, standard output collected.
[[nodiscard]] ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                       const ProcessInput& input);

// Whether the programs run under ORSOLAN_TEST_WRAPPER (a memory checker).
[[nodiscard]] bool RunsUnderWrapper();

}  // namespace orsolan::tests
