// Starts a program of this build (through BuiltProgramCommand, so under the
// emulator of a cross build) as a child with chosen descriptors, process
// group or session and signal set-up, for the tests that must hold on to the
// running child: watch it, signal it, talk to it on a terminal. Its
// environment is empty.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orsolan::tests {

// One descriptor of the child: a path opened on it, or a descriptor of the
// parent duplicated onto it.
struct ChildFd {
  int fd;
  std::string path;  // opened with flags when not empty
  int flags = 0;
  int from = -1;  // else duplicated from this descriptor of the parent
};

struct SpawnSetup {
  std::vector<ChildFd> fds;
  enum class Group {
    Inherited,  // the parent's process group
    Own,        // a process group of its own in the parent's session: a job
    Session,    // a session of its own, as its leader: a terminal it opens
                // without O_NOCTTY becomes its controlling terminal
  } group = Group::Inherited;
  // Every signal at its default action and none blocked, whatever the test
  // inherited (a test run in the background by a non-interactive shell has
  // SIGINT and SIGQUIT ignored, and a program keeps an ignored signal so).
  bool defaultSignals = false;
};

// The child's id; throws std::runtime_error when it cannot be started.
[[nodiscard]] pid_t SpawnBuiltProgram(const std::string& program, const std::vector<std::string>& args,
                                      const SpawnSetup& setup);

}  // namespace orsolan::tests
