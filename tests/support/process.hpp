// Runs a program as a child process with the given arguments and collects
// everything it writes to standard output and standard error, and how it
// ended. Used by the end-to-end tests to check all three exactly.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orsolan::tests {

// One readable mapping of a process, as /proc/PID/maps names it ("[stack]",
// "[heap]", a file's path or nothing), with its contents.
struct MemoryRegion {
  std::string name;
  std::uintptr_t start = 0;
  std::string bytes;
};

// The memory of a process as it was when it called exit: every readable
// mapping, taken while the process was stopped at its exit (a ptrace
// PTRACE_EVENT_EXIT stop), after all its own code, the C library's exit
// handlers and destructors included, had run and before the kernel released
// anything. Reading the memory of a process that is not dumpable (as
// orsolan-cli makes itself) needs CAP_SYS_PTRACE.
struct MemoryAtExit {
  bool taken = false;
  std::string whyNot;  // when not taken
  std::vector<MemoryRegion> regions;

  // The names of the regions (with the offset in each) that hold `piece`.
  [[nodiscard]] std::vector<std::string> Holding(std::string_view piece) const;
};

struct ProcessResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  // -1 when the process did not exit normally
  int termSignal = 0;
  MemoryAtExit memory;  // when ProcessSetup::memoryAtExit asked for it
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
  // Take the child's memory at its exit (ProcessResult::memory). Not under
  // ORSOLAN_TEST_WRAPPER or an emulator, whose own memory it would be.
  bool memoryAtExit = false;
};

// The command that starts `program`, a program this build made: the program
// itself, or in a cross build the emulator the build was configured with and
// the program (the kernel cannot run it itself). Every program of the build
// that a test starts, directly or through a shell or env, is started by it.
[[nodiscard]] std::vector<std::string> BuiltProgramCommand(const std::string& program);

// Whether the build's programs run under an emulator. What other processes
// see of such a program in /proc (its command line, say) is the emulator's.
[[nodiscard]] bool BuiltProgramsAreEmulated();

// Runs `program`, one this build made, through BuiltProgramCommand; when
// the test itself has ORSOLAN_TEST_WRAPPER set (words separated by spaces,
// the first an absolute path), under that command, as a memory checker runs
// it. Arguments are passed as they are (any bytes but NUL); the environment
// is empty.
[[nodiscard]] ProcessResult RunProcessWith(const std::string& program, const std::vector<std::string>& args,
                                           const ProcessSetup& setup);

// Standard input /dev/null, standard output collected.
[[nodiscard]] ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

// Standard input as given, standard output collected.
[[nodiscard]] ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                       const ProcessInput& input);

// Runs `program`, one of the host (env, a shell, groff), as it is: standard
// input /dev/null, standard output collected, the environment empty.
[[nodiscard]] ProcessResult RunHostProcess(const std::string& program, const std::vector<std::string>& args);

// Whether the programs run under ORSOLAN_TEST_WRAPPER (a memory checker).
[[nodiscard]] bool RunsUnderWrapper();

}  // namespace orsolan::tests
