// Runs a program as a child process with the given arguments and collects
// everything it writes to standard output and standard error, and how it
// ended. Used by the end-to-end tests to check all three exactly.
#pragma once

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

// Arguments are passed as they are (any bytes but NUL); standard input is
// /dev/null and the environment is empty. When the test itself has
// ORSOLAN_TEST_WRAPPER set (words separated by spaces, the first an absolute
// path), the program runs under that command, as a memory checker runs it.
[[nodiscard]] ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

// What the program gets as standard input instead of /dev/null: bytes
// through a pipe (written as the program reads, closed after the last one;
// the program may stop reading early), a file opened read-only, or nothing
// at all (descriptor 0 closed).
struct PipedInput {
  std::string bytes;
};
struct OpenedInput {
  std::string path;
};
struct ClosedInput {};
using ProcessInput = std::variant<PipedInput, OpenedInput, ClosedInput>;

[[nodiscard]] ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                       const ProcessInput& input);

}  // namespace orsolan::tests
