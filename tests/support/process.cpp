#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

namespace orsolan::tests {
namespace {

void closeIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads both pipes until each reaches end of file, so a child that fills one
// while we wait on the other cannot deadlock. A pipe that is not there (-1)
// counts as ended. With inFd open, feeds `input` into it meanwhile and closes
// it after the last byte, or as soon as the reader has gone.
void drain(int outFd, int errFd, std::string& out, std::string& err, int inFd, std::string_view input) {
  std::array<pollfd, 3> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}, pollfd{inFd, POLLOUT, 0}};
  std::array<std::string*, 2> sinks{&out, &err};
  int open = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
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

// The emulator's words in a cross build, none otherwise (written by the build).
const std::vector<std::string>& emulatorWords() {
  static const std::vector<std::string> words = {
#include "tests/support/emulator.inc"
  };
  return words;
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

// In the child, between fork and execve: only async-signal-safe calls.
[[noreturn]] void execChild(char** argv, const ProcessSetup& setup, const char* inputPath, int inFd, int outFd,
                            int errFd) {
  char* envp[] = {nullptr};
  if (inFd >= 0) {
    if (dup2(inFd, STDIN_FILENO) < 0) _exit(127);
  } else if (inputPath != nullptr) {
    const int in = open(inputPath, O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(127);
    if (in != STDIN_FILENO) close(in);
  } else {
    close(STDIN_FILENO);
  }
  if (setup.out == ChildStdout::DevFull) {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(127);
    close(full);
  } else if (setup.out == ChildStdout::Closed) {
    close(STDOUT_FILENO);
  } else if (dup2(outFd, STDOUT_FILENO) < 0) {
    _exit(127);
  }
  if (dup2(errFd, STDERR_FILENO) < 0) _exit(127);
  struct sigaction pipeAction {};
  pipeAction.sa_handler = setup.ignoreSigpipe ? SIG_IGN : SIG_DFL;
  sigemptyset(&pipeAction.sa_mask);
  if (sigaction(SIGPIPE, &pipeAction, nullptr) != 0) _exit(127);
  if (setup.addressSpaceLimit) {
    const rlimit limit{*setup.addressSpaceLimit, *setup.addressSpaceLimit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  // Stopped by the kernel right after execve, for the tracer to set itself up.
  if (setup.memoryAtExit && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(127);
  execve(argv[0], argv, envp);
  _exit(127);
}

// Every readable mapping of a stopped process, read through /proc/PID/mem.
// The kernel's own pages ([vvar], [vsyscall]) hold nothing of the process.
void takeMemory(pid_t pid, MemoryAtExit& memory) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/maps");
  const int mem = open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (!maps || mem < 0) {
    memory.whyNot = "cannot open " + proc + "/mem: " + std::strerror(errno);
    return;
  }
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range;
    std::string perms;
    std::string offset;
    std::string device;
    std::string inode;
    std::string name;
    fields >> range >> perms >> offset >> device >> inode;
    std::getline(fields >> std::ws, name);
    if (perms.empty() || perms[0] != 'r' || name == "[vvar]" || name == "[vvar_vclock]" || name == "[vsyscall]") {
      continue;
    }
    const std::size_t dash = range.find('-');
    const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    MemoryRegion region{.name = name, .start = start, .bytes = std::string(end - start, '\0')};
    const ssize_t got = pread(mem, region.bytes.data(), region.bytes.size(), static_cast<off_t>(start));
    if (got != static_cast<ssize_t>(region.bytes.size())) {
      memory.whyNot = "cannot read " + range + " " + name + " of " + proc +
                      "/mem: " + (got < 0 ? std::strerror(errno) : "a short read");
      close(mem);
      return;
    }
    memory.regions.push_back(std::move(region));
  }
  close(mem);
  memory.taken = true;
}

// Runs a child that stops after its execve (PTRACE_TRACEME) to its end,
// taking its memory at the stop the kernel makes as it exits, and reaps it.
// Signals that stop it on the way are passed on.
void traceToExit(pid_t pid, ProcessResult& result) {
  bool started = false;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("waitpid failed");
    }
    if (WIFEXITED(status)) {
      result.exitStatus = WEXITSTATUS(status);
      return;
    }
    if (WIFSIGNALED(status)) {
      result.termSignal = WTERMSIG(status);
      return;
    }
    if (!WIFSTOPPED(status)) continue;
    int pass = 0;
    if (!started && WSTOPSIG(status) == SIGTRAP) {
      started = true;
      if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL) != 0) {
        throw std::runtime_error("PTRACE_SETOPTIONS failed");
      }
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      takeMemory(pid, result.memory);
    } else {
      pass = WSTOPSIG(status);
    }
    (void)ptrace(PTRACE_CONT, pid, nullptr, pass);
  }
}

ProcessResult runCommand(std::vector<std::string> words, const ProcessSetup& setup) {
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  const auto* piped = std::get_if<PipedInput>(&setup.in);
  const auto* opened = std::get_if<OpenedInput>(&setup.in);
  if (piped != nullptr && pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (inPipe[1] >= 0) fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const bool outPiped = setup.out == ChildStdout::Collected || setup.out == ChildStdout::BrokenPipe;
  if (outPiped && pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // No reader from the start: the child's first write finds the pipe broken.
  if (setup.out == ChildStdout::BrokenPipe) closeIfOpen(outPipe[0]);

  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    execChild(argv.data(), setup, opened != nullptr ? opened->path.c_str() : nullptr, inPipe[0], outPipe[1],
              errPipe[1]);
  }
  closeIfOpen(inPipe[0]);
  closeIfOpen(outPipe[1]);
  closeIfOpen(errPipe[1]);

  ProcessResult result;
  // Blocked only here, after the fork: the child starts with the mask of
  // this process, and SIGPIPE must reach it as the setup says.
  const NoSigpipe noSigpipe;
  const std::string_view input = piped != nullptr ? std::string_view(piped->bytes) : std::string_view();
  if (!setup.memoryAtExit) {
    drain(outPipe[0], errPipe[0], result.out, result.err, inPipe[1], input);
    collectExit(pid, result);
    return result;
  }
  // The tracer must be the thread that forked; the pipes are drained by
  // another meanwhile, so a child that fills one is not stopped forever.
  std::exception_ptr failure;
  std::thread drainer([&] {
    try {
      drain(outPipe[0], errPipe[0], result.out, result.err, inPipe[1], input);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  try {
    traceToExit(pid, result);
  } catch (...) {
    kill(pid, SIGKILL);
    drainer.join();
    throw;
  }
  drainer.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace

std::vector<std::string> BuiltProgramCommand(const std::string& program) {
  std::vector<std::string> command = emulatorWords();
  command.push_back(program);
  return command;
}

bool BuiltProgramsAreEmulated() { return !emulatorWords().empty(); }

bool RunsUnderWrapper() { return !wrapperWords().empty(); }

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
  return RunProcessWith(program, args, {});
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const ProcessInput& input) {
  ProcessSetup setup;
  setup.in = input;
  return RunProcessWith(program, args, setup);
}

std::vector<std::string> MemoryAtExit::Holding(std::string_view piece) const {
  std::vector<std::string> found;
  for (const MemoryRegion& region : regions) {
    for (std::size_t at = region.bytes.find(piece); at != std::string::npos; at = region.bytes.find(piece, at + 1)) {
      std::ostringstream where;
      where << (region.name.empty() ? "anonymous" : region.name) << " at 0x" << std::hex << region.start << "+0x" << at;
      found.push_back(where.str());
    }
  }
  return found;
}

ProcessResult RunProcessWith(const std::string& program, const std::vector<std::string>& args,
                             const ProcessSetup& setup) {
  if (setup.memoryAtExit && (RunsUnderWrapper() || BuiltProgramsAreEmulated())) {
    ProcessSetup plain = setup;
    plain.memoryAtExit = false;
    ProcessResult result = RunProcessWith(program, args, plain);
    result.memory.whyNot = "the program runs under a wrapper or an emulator, whose memory is not the program's";
    return result;
  }
  std::vector<std::string> words = wrapperWords();
  const std::vector<std::string> command = BuiltProgramCommand(program);
  words.insert(words.end(), command.begin(), command.end());
  words.insert(words.end(), args.begin(), args.end());
  return runCommand(std::move(words), setup);
}

ProcessResult RunHostProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  const ProcessSetup setup;
  return runCommand(std::move(words), setup);
}

}  // namespace orsolan::tests
