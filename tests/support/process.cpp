#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace orsolan::tests {
namespace {

void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads both pipes until each reaches end of file, so a child that fills one
// while we wait on the other cannot deadlock. With inFd open, feeds `input`
// into it meanwhile and closes it after the last byte, or as soon as the
// reader has gone.
void drain(int outFd, int errFd, std::string& out, std::string& err, int inFd = -1, std::string_view input = {}) {
  std::array<pollfd, 3> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}, pollfd{inFd, POLLOUT, 0}};
  std::array<std::string*, 2> sinks{&out, &err};
  int open = 2;
  std::array<char, 65536> buffer{};
  if (inFd >= 0 && input.empty()) {
    close(inFd);
    fds[2].fd = -1;
  }
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      bool done = (fds[2].revents & POLLOUT) == 0;  // the reader has gone
      if (!done) {
        const ssize_t n = write(fds[2].fd, input.data(), input.size());
        if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
        done = input.empty() || (n < 0 && errno != EINTR && errno != EAGAIN);
      }
      if (done) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
    for (std::size_t i = 0; i < sinks.size(); ++i) {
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

// SIGPIPE held back while feeding a child that may stop reading: the write
// fails with EPIPE instead, and a pending SIGPIPE is taken before the mask is
// restored.
class NoSigpipe {
 public:
  NoSigpipe() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous_);
  }
  ~NoSigpipe() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    int taken = 0;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) (void)sigwait(&pipeOnly, &taken);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  NoSigpipe(const NoSigpipe&) = delete;
  NoSigpipe& operator=(const NoSigpipe&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
  return RunProcess(program, args, OpenedInput{"/dev/null"});
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const ProcessInput& input) {
  int inPipe[2] = {-1, -1};
  const auto* piped = std::get_if<PipedInput>(&input);
  if (piped != nullptr && pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (inPipe[1] >= 0) fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (piped != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
  } else if (const auto* opened = std::get_if<OpenedInput>(&input); opened != nullptr) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, opened->path.c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

  // A wrapper such as a memory checker runs the program; see process.hpp.
  std::vector<std::string> wrapper;
  if (const char* w = std::getenv("ORSOLAN_TEST_WRAPPER"); w != nullptr) {
    std::istringstream words(w);
    for (std::string word; words >> word;) wrapper.push_back(word);
  }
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
  closeIfOpen(inPipe[0]);
  closeIfOpen(outPipe[1]);
  closeIfOpen(errPipe[1]);
  if (spawned != 0) {
    closeIfOpen(inPipe[1]);
    closeIfOpen(outPipe[0]);
    closeIfOpen(errPipe[0]);
    throw std::runtime_error("cannot start " + program);
  }

  ProcessResult result;
  // Blocked only here, after the spawn: the child starts with the mask of
  // this process, and SIGPIPE must reach it as usual.
  const NoSigpipe noSigpipe;
  drain(outPipe[0], errPipe[0], result.out, result.err, inPipe[1], piped != nullptr ? piped->bytes : "");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  return result;
}

}  // namespace orsolan::tests
