#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace orsolan::tests {
namespace {

void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads both pipes until each reaches end of file, so a child that fills one
// while we wait on the other cannot deadlock.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  std::array<pollfd, 2> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&out, &err};
  int open = 2;
  std::array<char, 65536> buffer{};
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

// The emulator's words in a cross build, none otherwise (written by the build).
const std::vector<std::string>& Emulator() {
  static const std::vector<std::string> words = {
#include "tests/support/emulator.inc"
  };
  return words;
}

ProcessResult Run(std::vector<std::string> command) {
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  char* envp[] = {nullptr};

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  closeIfOpen(outPipe[1]);
  closeIfOpen(errPipe[1]);
  if (spawned != 0) {
    closeIfOpen(outPipe[0]);
    closeIfOpen(errPipe[0]);
    throw std::runtime_error("cannot start " + command.front());
  }

  ProcessResult result;
  drain(outPipe[0], errPipe[0], result.out, result.err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  return result;
}

}  // namespace

std::vector<std::string> BuiltProgramCommand(const std::string& program) {
  std::vector<std::string> command;
  if (const char* w = std::getenv("ORSOLAN_TEST_WRAPPER"); w != nullptr) {
    std::istringstream words(w);
    for (std::string word; words >> word;) command.push_back(word);
  }
  command.insert(command.end(), Emulator().begin(), Emulator().end());
  command.push_back(program);
  return command;
}

bool BuiltProgramsAreEmulated() { return !Emulator().empty(); }

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> command = BuiltProgramCommand(program);
  command.insert(command.end(), args.begin(), args.end());
  return Run(std::move(command));
}

ProcessResult RunHostProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> command = {program};
  command.insert(command.end(), args.begin(), args.end());
  return Run(std::move(command));
}

}  // namespace orsolan::tests
