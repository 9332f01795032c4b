#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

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
  int open = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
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

std::vector<std::string> wrapperWords() {
  std::vector<std::string> wrapper;
  if (const char* w = std::getenv("ORSOLAN_TEST_WRAPPER"); w != nullptr) {
    std::istringstream words(w);
    for (std::string word; words >> word;) wrapper.push_back(word);
  }
  return wrapper;
}

void collectExit(pid_t pid, ProcessResult& result) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
}

}  // namespace

bool RunsUnderWrapper() { return !wrapperWords().empty(); }

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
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

  // A wrapper such as a memory checker runs the program; see process.hpp.
  std::vector<std::string> wrapper = wrapperWords();
  std::vector<char*> argv;
  argv.reserve(wrapper.size() + args.size() + 2);
  for (auto& word : wrapper) argv.push_back(word.data());
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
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
    throw std::runtime_error("cannot start " + program);
  }

  ProcessResult result;
  drain(outPipe[0], errPipe[0], result.out, result.err);
  collectExit(pid, result);
  return result;
}

ProcessResult RunProcessWith(const std::string& program, const std::vector<std::string>& args,
                             const ProcessSetup& setup) {
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const bool piped = setup.out == ChildStdout::Collected || setup.out == ChildStdout::BrokenPipe;
  if (piped && pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // No reader from the start: the child's first write finds the pipe broken.
  if (setup.out == ChildStdout::BrokenPipe) closeIfOpen(outPipe[0]);

  std::vector<std::string> words = wrapperWords();
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char* envp[] = {nullptr};

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to execve.
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull < 0 || dup2(devNull, STDIN_FILENO) < 0) _exit(127);
    if (setup.out == ChildStdout::DevFull) {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(127);
      close(full);
    } else if (setup.out == ChildStdout::Closed) {
      close(STDOUT_FILENO);
    } else if (dup2(outPipe[1], STDOUT_FILENO) < 0) {
      _exit(127);
    }
    if (dup2(errPipe[1], STDERR_FILENO) < 0) _exit(127);
    struct sigaction pipeAction {};
    pipeAction.sa_handler = setup.ignoreSigpipe ? SIG_IGN : SIG_DFL;
    sigemptyset(&pipeAction.sa_mask);
    if (sigaction(SIGPIPE, &pipeAction, nullptr) != 0) _exit(127);
    if (setup.addressSpaceLimit) {
      const rlimit limit{*setup.addressSpaceLimit, *setup.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    execve(argv.front(), argv.data(), envp);
    _exit(127);
  }
  closeIfOpen(outPipe[1]);
  closeIfOpen(errPipe[1]);

  ProcessResult result;
  drain(outPipe[0], errPipe[0], result.out, result.err);
  collectExit(pid, result);
  return result;
}

}  // namespace orsolan::tests
