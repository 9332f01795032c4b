// `--seed -` with standard input a terminal: the real binary runs with a
// pseudo-terminal's slave side as its standard input. While it waits for the
// seed, the prompt is on standard error and echo is off, so nothing typed is
// written back; afterwards, or when a signal ends the wait, the terminal is
// as it was.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e.hpp"

namespace orsolan::tests::e2e {
namespace {

const std::string kSeed = "000102030405060708090a0b0c0d0e0f";
const std::string kWords = "abandon amount liar amount expire adjust cage candy arch gather drum buyer\n";

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Whatever fd has to read within the time given (none: only what is there).
std::string ReadAvailable(int fd, std::chrono::milliseconds wait) {
  std::string got;
  pollfd p{fd, POLLIN, 0};
  char buffer[4096];
  while (poll(&p, 1, static_cast<int>(wait.count())) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    wait = std::chrono::milliseconds(0);
  }
  return got;
}

// Reads fd until text has arrived (true) or ten seconds have passed.
bool WaitFor(int fd, std::string& got, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const std::string more = ReadAvailable(fd, std::chrono::milliseconds(100));
    got += more;
  }
  return true;
}

// The program with a fresh pseudo-terminal as standard input and pipes for
// its output streams. The test keeps the slave side open as well, to read
// its settings and so that the master never sees the last slave close.
class OnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_.reset(posix_openpt(O_RDWR | O_NOCTTY));
    ASSERT_GE(master_.get(), 0);
    ASSERT_EQ(grantpt(master_.get()), 0);
    ASSERT_EQ(unlockpt(master_.get()), 0);
    slavePath_ = ptsname(master_.get());
    slave_.reset(open(slavePath_.c_str(), O_RDWR | O_NOCTTY));
    ASSERT_GE(slave_.get(), 0);
    ASSERT_EQ(tcgetattr(slave_.get(), &before_), 0);
    ASSERT_NE(before_.c_lflag & ECHO, 0U) << "a new terminal echoes";
  }

  void Start(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slavePath_.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char* envp[] = {nullptr};
    // A process group of its own, whose parent (this test) is in another
    // group of the same session: a job that SIGTSTP can stop.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The signals it is sent start at their default actions: a test run in
    // the background by a non-interactive shell inherits SIGINT and SIGQUIT
    // ignored, and a program started with a signal ignored keeps it so.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP, SIGCONT}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawn(&pid_, kProgram.c_str(), &actions, &attributes, argv.data(), envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_.reset(out[0]);
    err_.reset(err[0]);
    ASSERT_EQ(spawned, 0);
  }

  // Waits for the process; returns its wait status.
  int Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      (void)Wait();
    }
  }

  [[nodiscard]] termios Now() const {
    termios t{};
    EXPECT_EQ(tcgetattr(slave_.get(), &t), 0);
    return t;
  }

  void ExpectRestored() const {
    const termios after = Now();
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
  }

  // What was typed and not read is gone: it does not reach the next reader
  // of the terminal (the shell). A line break typed now (echoed, as echo is
  // back on) is all that reader gets.
  void ExpectNothingLeftToRead() const {
    ASSERT_EQ(write(master_.get(), "\n", 1), 1);
    EXPECT_EQ(ReadAvailable(slave_.get(), std::chrono::milliseconds(1000)), "\n");
    EXPECT_EQ(ReadAvailable(master_.get(), std::chrono::milliseconds(1000)), "\r\n");
  }

  Fd master_;
  Fd slave_;
  Fd out_;
  Fd err_;
  std::string slavePath_;
  termios before_{};
  pid_t pid_ = -1;
};

TEST_F(OnTerminal, PromptsWithEchoOffAndRestoresTheTerminal) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  // The key that the same seed on the command line gives.
  const ProcessResult key = RunProgram({"portfolio", "account", "create", "--seed", kSeed, "--index", "0"});
  ASSERT_EQ(key.exitStatus, 0) << key.err;
  const std::vector<Row> rows = {
      {"a mnemonic", {"portfolio", "seed", "generate", "--mnemonic", "--seed", "-"}, kWords},
      {"an account key", {"portfolio", "account", "create", "--seed=-", "--index", "0"}, key.out},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Start(row.args);
    std::string err;
    ASSERT_TRUE(WaitFor(err_.get(), err, "Seed: ")) << err;
    EXPECT_EQ(err, "Seed: ");
    EXPECT_EQ(Now().c_lflag & (ECHO | ECHONL), 0U) << "echo is off while the seed is typed";

    // A second line after the seed, as a paste might bring.
    const std::string typed = kSeed + "\nls\n";
    ASSERT_EQ(write(master_.get(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAvailable(out_.get(), std::chrono::milliseconds(1000)), row.out);
    err += ReadAvailable(err_.get(), std::chrono::milliseconds(1000));
    EXPECT_EQ(err, "Seed: \n");
    EXPECT_EQ(ReadAvailable(master_.get(), std::chrono::milliseconds(0)), "") << "the seed was echoed";
    ExpectRestored();
    ExpectNothingLeftToRead();
  }
}

TEST_F(OnTerminal, EndOfInputAtThePromptIsNoInput) {
  Start({"portfolio", "seed", "generate", "--mnemonic", "--seed", "-"});
  std::string err;
  ASSERT_TRUE(WaitFor(err_.get(), err, "Seed: ")) << err;
  const char endOfFile = static_cast<char>(before_.c_cc[VEOF]);
  ASSERT_EQ(write(master_.get(), &endOfFile, 1), 1);
  const int status = Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadAvailable(out_.get(), std::chrono::milliseconds(1000)),
            "failed to read the seed from standard input: no input\n");
  err += ReadAvailable(err_.get(), std::chrono::milliseconds(1000));
  EXPECT_EQ(err, "Seed: \nError: failed to read the seed from standard input: no input\n" + kGenerateUsage + "\n");
  ExpectRestored();
}

TEST_F(OnTerminal, ASignalWhileWaitingRestoresTheTerminalAndEndsTheProcess) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    Start({"portfolio", "account", "create", "--seed", "-", "--index", "1"});
    std::string err;
    ASSERT_TRUE(WaitFor(err_.get(), err, "Seed: ")) << err;
    ASSERT_EQ(Now().c_lflag & ECHO, 0U);
    // Half a seed typed, no line break yet. The pause lets the terminal take
    // it in before the signal comes.
    ASSERT_EQ(write(master_.get(), kSeed.data(), 8), 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(pid_, signal), 0);
    const int status = Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(ReadAvailable(out_.get(), std::chrono::milliseconds(1000)), "");
    err += ReadAvailable(err_.get(), std::chrono::milliseconds(1000));
    EXPECT_EQ(err, "Seed: \n");
    EXPECT_EQ(ReadAvailable(master_.get(), std::chrono::milliseconds(0)), "") << "typed text was echoed";
    ExpectRestored();
    ExpectNothingLeftToRead();
  }
}

// Stopped while the seed is typed (Ctrl-Z), the terminal echoes again for the
// shell; continued, echo is off again and the line goes on where it was.
TEST_F(OnTerminal, AStopGivesTheTerminalBackAndAContinueTakesItAgain) {
  const ProcessResult key = RunProgram({"portfolio", "account", "create", "--seed", kSeed, "--index", "2"});
  ASSERT_EQ(key.exitStatus, 0) << key.err;
  Start({"portfolio", "account", "create", "--seed", "-", "--index", "2"});
  std::string err;
  ASSERT_TRUE(WaitFor(err_.get(), err, "Seed: ")) << err;
  ASSERT_EQ(write(master_.get(), kSeed.data(), 16), 16);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  ASSERT_EQ(kill(pid_, SIGTSTP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, WUNTRACED), pid_);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  ExpectRestored();

  ASSERT_EQ(kill(pid_, SIGCONT), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((Now().c_lflag & ECHO) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(Now().c_lflag & ECHO, 0U) << "echo is off again";
  const std::string rest = kSeed.substr(16) + "\n";
  ASSERT_EQ(write(master_.get(), rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));

  status = Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAvailable(out_.get(), std::chrono::milliseconds(1000)), key.out);
  err += ReadAvailable(err_.get(), std::chrono::milliseconds(1000));
  EXPECT_EQ(err, "Seed: \n");
  EXPECT_EQ(ReadAvailable(master_.get(), std::chrono::milliseconds(0)), "") << "the seed was echoed";
  ExpectRestored();
}

}  // namespace
}  // namespace orsolan::tests::e2e
