#include "tests/support/spawn.hpp"

#include <spawn.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

#include "tests/support/process.hpp"

namespace orsolan::tests {

pid_t SpawnBuiltProgram(const std::string& program, const std::vector<std::string>& args, const SpawnSetup& setup) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const ChildFd& c : setup.fds) {
    if (!c.path.empty()) {
      posix_spawn_file_actions_addopen(&actions, c.fd, c.path.c_str(), c.flags, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions, c.from, c.fd);
    }
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = 0;
  if (setup.group == SpawnSetup::Group::Own) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  } else if (setup.group == SpawnSetup::Group::Session) {
    flags |= POSIX_SPAWN_SETSID;
  }
  if (setup.defaultSignals) {
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  }
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<std::string> command = BuiltProgramCommand(program);
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  char* envp[] = {nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  return pid;
}

}  // namespace orsolan::tests
