// Runs a program as a child process with the given arguments and collects
// everything it writes to standard output and standard error, and how it
// ended. Used by the end-to-end tests to check all three exactly.
#pragma once

#include <string>
#include <vector>

namespace orsolan::tests {

struct ProcessResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // -1 when the process did not exit normally
  int termSignal = 0;
};

// The command that starts `program`, a program this build made: in a cross
// build, the emulator the build was configured with comes first (the kernel
// cannot run the program itself); when the test itself has
// ORSOLAN_TEST_WRAPPER set (words separated by spaces, the first an absolute
// path), its words come before that, as a memory checker runs a program.
// Every program of the build that a test starts, directly or through a
// shell or env, is started by this command.
[[nodiscard]] std::vector<std::string> BuiltProgramCommand(const std::string& program);

// Whether the build's programs run under an emulator. What other processes
// see of such a program in /proc (its command line, say) is the emulator's.
[[nodiscard]] bool BuiltProgramsAreEmulated();

// Runs `program`, one this build made, through BuiltProgramCommand.
// Arguments are passed as they are (any bytes but NUL); standard input is
// /dev/null and the environment is empty.
[[nodiscard]] ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

// Runs `program`, one of the host (env, a shell, groff), as it is, like
// RunProcess otherwise.
[[nodiscard]] ProcessResult RunHostProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace orsolan::tests
