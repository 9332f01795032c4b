// `--seed -` with standard input a terminal: the real binary runs on a
// pseudo-terminal that is its controlling terminal, and everything the user
// does reaches it through the terminal's line discipline, as it would from a
// keyboard: the test types on the master side, Ctrl-C, Ctrl-\ and Ctrl-Z
// included, resizes the terminal or closes it. The prompt is on the terminal
// and echo is off while the seed is typed; afterwards, or when a signal ends
// or stops the wait, the terminal is as it was, and nothing typed is left for
// the next reader of the terminal (the shell). Each case checks the output,
// the status, the terminal's modes and that the screen (what the master side
// got) holds prompts and line breaks alone, never a character of the seed.
//
// Two set-ups. The program as the leader of a session of its own, the
// terminal its controlling terminal: its process group is orphaned (no
// parent in another group of its session), so the kernel discards a stop.
// Or the program as a job of a small shell, forked here: the session's
// leader, which starts the program in a process group of its own, in the
// foreground or the background, takes the terminal back when the job stops
// or ends, and brings it to the foreground or kills it when told, as `fg`
// and `kill %1` do.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/e2e.hpp"
#include "tests/support/spawn.hpp"

namespace orsolan::tests::e2e {
namespace {

using std::chrono::milliseconds;

const std::string kSeed = "000102030405060708090a0b0c0d0e0f";
const std::string kWords = "abandon amount liar amount expire adjust cage candy arch gather drum buyer\n";
// A seed of 64 digits whose first 20 or last 44 digits are valid seeds too.
const std::string kLongSeed = "4f2a1c9e8b7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f";
const std::string kPrompt = "Seed: ";

// Generous: the suite may run on two busy cores, or under emulation.
constexpr auto kPatience = std::chrono::seconds(60);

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
std::string ReadAvailable(int fd, milliseconds wait) {
  std::string got;
  pollfd p{fd, POLLIN, 0};
  char buffer[4096];
  while (poll(&p, 1, static_cast<int>(wait.count())) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    wait = milliseconds(0);
  }
  return got;
}

// Everything fd gives until its writers have all closed it.
std::string ReadToEnd(int fd) {
  std::string got;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  pollfd p{fd, POLLIN, 0};
  while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 1000) >= 0) {
    if (p.revents == 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The screen holds prompts and line breaks and nothing else.
bool OnlyPrompts(std::string screen) {
  for (std::size_t at; (at = screen.find(kPrompt)) != std::string::npos;) screen.erase(at, kPrompt.size());
  return screen.find_first_not_of("\r\n") == std::string::npos;
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  if (WIFSTOPPED(status)) return std::string("stopped by ") + strsignal(WSTOPSIG(status));
  return "status " + std::to_string(status);
}

std::string Killed(int signal) { return std::string("killed by ") + strsignal(signal); }

// The shell of the second set-up, in a child forked from the test: it runs
// only system calls, and ends with _exit. It reports on `events` "pid N",
// then each change of its job ("stopped N", "continued", "exited N",
// "killed N"); it reads one-letter commands on `commands`: f (fg), k (kill
// %1: SIGTERM, then SIGCONT, as shells send to a stopped job), q (the
// session's leader leaves).
[[noreturn]] void RunShell(const std::string& terminal, std::vector<std::string> command, bool foreground, int out,
                           int err, int commands, int events) {
  const auto report = [&](const std::string& line) { (void)!write(events, (line + "\n").data(), line.size() + 1); };
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  if (setsid() < 0) _exit(120);
  const int tty = open(terminal.c_str(), O_RDWR);  // the session's controlling terminal
  if (tty < 0) _exit(121);
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t job = fork();
  if (job < 0) _exit(122);
  if (job == 0) {
    (void)setpgid(0, 0);
    if (foreground) (void)tcsetpgrp(tty, getpid());
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(tty, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    char* envp[] = {nullptr};
    execve(argv.front(), argv.data(), envp);
    _exit(127);
  }
  (void)setpgid(job, job);
  if (foreground) (void)tcsetpgrp(tty, job);
  report("pid " + std::to_string(job));
  for (;;) {
    pollfd p{commands, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char c = 'q';
      if (read(commands, &c, 1) != 1) c = 'q';
      if (c == 'f') {
        (void)tcsetpgrp(tty, job);
        (void)kill(-job, SIGCONT);
      } else if (c == 'k') {
        (void)kill(-job, SIGTERM);
        (void)kill(-job, SIGCONT);
      } else {
        _exit(0);
      }
    }
    int status = 0;
    if (waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED) != job) continue;
    if (WIFCONTINUED(status)) {
      report("continued");
      continue;
    }
    (void)tcsetpgrp(tty, getpgrp());
    if (WIFSTOPPED(status)) {
      report("stopped " + std::to_string(WSTOPSIG(status)));
    } else {
      report(WIFEXITED(status) ? "exited " + std::to_string(WEXITSTATUS(status))
                               : "killed " + std::to_string(WTERMSIG(status)));
      _exit(0);
    }
  }
}

class OnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program outlives its shell in one case; it then comes back to
    // the test, which waits for it.
    subreaper_ = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_GE(master_.get(), 0);
    ASSERT_EQ(grantpt(master_.get()), 0);
    ASSERT_EQ(unlockpt(master_.get()), 0);
    slavePath_ = ptsname(master_.get());
    slave_.reset(open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_GE(slave_.get(), 0);
  }

  // The terminal's modes before the program starts.
  void Prepare(void (*change)(termios&) = nullptr) {
    termios t{};
    ASSERT_EQ(tcgetattr(slave_.get(), &t), 0);
    if (change != nullptr) change(t);
    ASSERT_EQ(tcsetattr(slave_.get(), TCSANOW, &t), 0);
    ASSERT_EQ(tcgetattr(slave_.get(), &before_), 0);
  }

  void MakePipes(int out[2], int err[2]) {
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    out_.reset(out[0]);
    err_.reset(err[0]);
  }

  // The first set-up: the program leads a session of its own.
  void StartAlone(const std::vector<std::string>& args) {
    Prepare();
    StartAloneAsPrepared(args);
  }

  void StartAloneAsPrepared(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    MakePipes(out, err);
    SpawnSetup setup;
    setup.group = SpawnSetup::Group::Session;
    setup.defaultSignals = true;
    setup.fds = {{STDIN_FILENO, slavePath_, O_RDWR}, {STDOUT_FILENO, "", 0, out[1]}, {STDERR_FILENO, "", 0, err[1]}};
    pid_ = SpawnBuiltProgram(kProgram, args, setup);
    close(out[1]);
    close(err[1]);
  }

  // The second set-up: the program a job of the shell.
  void StartAsJob(const std::vector<std::string>& args, bool foreground) {
    Prepare();
    int out[2];
    int err[2];
    MakePipes(out, err);
    int commands[2];
    int events[2];
    ASSERT_EQ(pipe2(commands, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(events, O_CLOEXEC), 0);
    std::vector<std::string> command = BuiltProgramCommand(kProgram);
    command.insert(command.end(), args.begin(), args.end());
    shell_ = fork();
    ASSERT_GE(shell_, 0);
    if (shell_ == 0) {
      // Nothing of the test's end of the terminal stays open in the shell.
      close(master_.get());
      close(slave_.get());
      RunShell(slavePath_, command, foreground, out[1], err[1], commands[0], events[1]);
    }
    close(out[1]);
    close(err[1]);
    close(commands[0]);
    close(events[1]);
    commands_.reset(commands[1]);
    events_.reset(events[0]);
    const std::string started = NextEvent();
    ASSERT_EQ(started.rfind("pid ", 0), 0U) << started;
    pid_ = static_cast<pid_t>(std::stol(started.substr(4)));
  }

  // The shell's next report.
  std::string NextEvent() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{events_.get(), POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(events_.get(), &c, 1) != 1) return line + "(the shell is gone)";
      if (c == '\n') return line;
      line.push_back(c);
    }
    return line + "(no report in time)";
  }

  void Tell(char command) { ASSERT_EQ(write(commands_.get(), &command, 1), 1); }

  void Type(const std::string& text) {
    typed_ += text.size();
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = write(master_.get(), text.data() + done, text.size() - done);
      ASSERT_GT(n, 0) << std::strerror(errno);
      done += static_cast<std::size_t>(n);
    }
  }

  void TypeControl(int character) { Type(std::string(1, static_cast<char>(before_.c_cc[character]))); }

  // Waits until the screen shows the prompt for the n-th time, echo off.
  void WaitForPrompt(std::size_t n = 1) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Count(screen_, kPrompt) < n && std::chrono::steady_clock::now() < deadline) {
      screen_ += ReadAvailable(master_.get(), milliseconds(100));
    }
    ASSERT_EQ(Count(screen_, kPrompt), n) << "screen: " << screen_;
    EXPECT_EQ(Now().c_lflag & (ECHO | ECHONL | ICANON), 0U) << "echo and canonical input are off at the prompt";
    readAtPrompt_ = BytesRead();
    typed_ = 0;
  }

  // The bytes the program has read so far, from any file.
  [[nodiscard]] long long BytesRead() const {
    std::FILE* io = std::fopen(("/proc/" + std::to_string(pid_) + "/io").c_str(), "r");
    if (io == nullptr) return -1;
    long long n = -1;
    char key[64];
    long long value = 0;
    while (std::fscanf(io, "%63s %lld", key, &value) == 2) {
      if (std::strcmp(key, "rchar:") == 0) n = value;
    }
    std::fclose(io);
    return n;
  }

  // Waits until the program has read every byte typed since the prompt
  // (after the prompt it reads nothing else).
  void WaitUntilRead() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (BytesRead() - readAtPrompt_ < static_cast<long long>(typed_)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the bytes typed are not read";
      screen_ += ReadAvailable(master_.get(), milliseconds(10));
    }
  }

  // The wait status of the program, a direct child of the test.
  int Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

  // How the program ended, from whoever saw it: the shell or the test.
  std::string Ending() {
    if (shell_ > 0) {
      std::string event = NextEvent();
      // The job goes on before it ends, when it was stopped; the shell may
      // see that or not.
      if (event == "continued") event = NextEvent();
      const bool exited = event.rfind("exited ", 0) == 0;
      const bool killed = event.rfind("killed ", 0) == 0;
      // Anything else (a stop): TearDown ends the program and the shell.
      if (!exited && !killed) return event;
      pid_ = -1;
      int status = 0;
      (void)waitpid(shell_, &status, 0);
      shell_ = -1;
      return exited ? event : Killed(std::stoi(event.substr(7)));
    }
    return Describe(Wait());
  }

  std::string Stopped(int signal) { return "stopped " + std::to_string(signal); }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      (void)waitpid(pid_, &status, 0);
    }
    if (shell_ > 0) {
      kill(shell_, SIGKILL);
      int status = 0;
      (void)waitpid(shell_, &status, 0);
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
    EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before_.c_cc[VTIME]);
  }

  // What was typed and not read is gone: it does not reach the next reader
  // of the terminal (the shell). A line break typed now (echoed, when echo
  // is back on) is all that reader gets.
  void ExpectNothingLeftToRead() {
    screen_ += ReadAvailable(master_.get(), milliseconds(200));
    Type("\n");
    EXPECT_EQ(ReadAvailable(slave_.get(), milliseconds(1000)), "\n");
    const std::string echo = ReadAvailable(master_.get(), milliseconds(1000));
    if ((before_.c_lflag & ECHO) != 0) {
      EXPECT_EQ(echo, "\r\n");
    }
    screen_ += echo;
  }

  // The screen so far shows prompts and line breaks alone, no character of
  // a seed.
  void ExpectOnlyPrompts() {
    screen_ += ReadAvailable(master_.get(), milliseconds(200));
    EXPECT_TRUE(OnlyPrompts(screen_)) << "screen: " << screen_;
  }

  // The program ended well, printed `key` and nothing else, showed only
  // prompts and left the terminal as it found it.
  void ExpectKeyPrintedAndTerminalRestored(const std::string& key) {
    EXPECT_EQ(Ending(), "exited 0");
    EXPECT_EQ(ReadToEnd(out_.get()), key);
    ExpectOnlyPrompts();
    ExpectRestored();
  }

  Fd master_;
  Fd slave_;
  Fd out_;
  Fd err_;
  Fd commands_;
  Fd events_;
  std::string slavePath_;
  std::string screen_;
  termios before_{};
  pid_t pid_ = -1;
  pid_t shell_ = -1;
  bool subreaper_ = false;
  long long readAtPrompt_ = 0;
  std::size_t typed_ = 0;
};

std::vector<std::string> Create(const std::string& index) {
  return {"portfolio", "account", "create", "--seed", "-", "--index", index};
}

std::string KeyOf(const std::string& seed, const std::string& index) {
  const ProcessResult key = RunProgram({"portfolio", "account", "create", "--seed", seed, "--index", index});
  EXPECT_EQ(key.exitStatus, 0) << key.err;
  return key.out;
}

const std::string kCreateFailure = "Error: failed to read the seed from standard input: ";

TEST_F(OnTerminal, PromptsOnTheTerminalWithEchoOffAndRestoresIt) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string typed;
    std::string out;
  };
  const std::string key = KeyOf(kSeed, "0");
  const std::vector<Row> rows = {
      {"a mnemonic", {"portfolio", "seed", "generate", "--mnemonic", "--seed", "-"}, kSeed + "\n", kWords},
      {"an account key", {"portfolio", "account", "create", "--seed=-", "--index", "0"}, kSeed + "\r", key},
      {"Enter as CR LF", Create("0"), kSeed + "\r\n", key},
      {"empty lines pasted after", Create("0"), kSeed + "\n\n\r\n", key},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    screen_.clear();
    StartAlone(row.args);
    WaitForPrompt();
    Type(row.typed);
    EXPECT_EQ(Ending(), "exited 0");
    EXPECT_EQ(ReadToEnd(out_.get()), row.out);
    EXPECT_EQ(ReadToEnd(err_.get()), "") << "the prompt is on the terminal, not on standard error";
    ExpectOnlyPrompts();
    EXPECT_EQ(screen_, kPrompt + "\r\n");
    ExpectRestored();
    ExpectNothingLeftToRead();
  }
}

// Standard error silenced or a closed pipe (`2>/dev/null`, `2> >(exit 0)`):
// the prompt is still shown, and no SIGPIPE comes of it.
TEST_F(OnTerminal, PromptsWhateverStandardErrorIs) {
  const std::string key = KeyOf(kSeed, "1");
  for (const bool closedPipe : {false, true}) {
    SCOPED_TRACE(closedPipe ? "a closed pipe" : "/dev/null");
    screen_.clear();
    Prepare();
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    out_.reset(out[0]);
    int broken[2];
    ASSERT_EQ(pipe2(broken, O_CLOEXEC), 0);
    close(broken[0]);
    SpawnSetup setup;
    setup.group = SpawnSetup::Group::Session;
    setup.defaultSignals = true;
    setup.fds = {{STDIN_FILENO, slavePath_, O_RDWR}, {STDOUT_FILENO, "", 0, out[1]}};
    if (closedPipe) {
      setup.fds.push_back({STDERR_FILENO, "", 0, broken[1]});
    } else {
      setup.fds.push_back({STDERR_FILENO, "/dev/null", O_WRONLY});
    }
    pid_ = SpawnBuiltProgram(kProgram, Create("1"), setup);
    close(out[1]);
    close(broken[1]);
    WaitForPrompt();
    Type(kSeed + "\r");
    ExpectKeyPrintedAndTerminalRestored(key);
  }
}

// A terminal left in raw mode: Enter sends CR, and the signal characters and
// end-of-file still work at the prompt; the raw mode comes back after.
TEST_F(OnTerminal, WorksOnARawTerminal) {
  const auto raw = [](termios& t) { cfmakeraw(&t); };
  const std::string key = KeyOf(kSeed, "0");
  {
    SCOPED_TRACE("Enter");
    Prepare(raw);
    StartAloneAsPrepared(Create("0"));
    WaitForPrompt();
    Type(kSeed + "\r");
    ExpectKeyPrintedAndTerminalRestored(key);
    ExpectNothingLeftToRead();
  }
  {
    SCOPED_TRACE("Ctrl-C");
    screen_.clear();
    Prepare(raw);
    StartAloneAsPrepared(Create("0"));
    WaitForPrompt();
    Type(kSeed.substr(0, 10));
    TypeControl(VINTR);
    EXPECT_EQ(Ending(), Killed(SIGINT));
    EXPECT_EQ(ReadToEnd(out_.get()), "");
    ExpectOnlyPrompts();
    ExpectRestored();
    ExpectNothingLeftToRead();
  }
  {
    SCOPED_TRACE("Ctrl-D");
    screen_.clear();
    Prepare(raw);
    StartAloneAsPrepared(Create("0"));
    WaitForPrompt();
    TypeControl(VEOF);
    EXPECT_EQ(Ending(), "exited 1");
    EXPECT_EQ(ReadToEnd(err_.get()), kCreateFailure + "no input\n" + kCreateUsage + "\n");
    ExpectRestored();
  }
}

// The editing characters of the terminal's settings, handled by the reader
// itself; what is left of the line is the seed.
TEST_F(OnTerminal, EditsTheLineWithTheTerminalsCharacters) {
  Prepare();
  const char erase = static_cast<char>(before_.c_cc[VERASE]);
  const char kill = static_cast<char>(before_.c_cc[VKILL]);
  const char word = static_cast<char>(before_.c_cc[VWERASE]);
  const char eof = static_cast<char>(before_.c_cc[VEOF]);
  struct Row {
    const char* name;
    std::string typed;
  };
  const std::vector<Row> rows = {
      {"erase", "zz" + std::string(2, erase) + kSeed + "q" + erase + "\r"},
      {"erase a whole UTF-8 character", kSeed + "\xc3\xa9" + erase + "\r"},
      {"kill", "not the seed" + std::string(1, kill) + kSeed + "\r"},
      {"word erase", kSeed + " two words" + word + word + erase + "\r"},
      {"end of file inside a line", kSeed.substr(0, 10) + eof + kSeed.substr(10) + "\r"},
      {"a line longer than the canonical buffer", std::string(5000, 'x') + kill + kSeed + "\r"},
  };
  const std::string key = KeyOf(kSeed, "0");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    screen_.clear();
    StartAlone(Create("0"));
    WaitForPrompt();
    Type(row.typed);
    ExpectKeyPrintedAndTerminalRestored(key);
  }
}

// A seed of 2500 bytes, 5000 digits: more than a canonical line can hold
// (4095 bytes), read whole.
TEST_F(OnTerminal, ReadsALineLongerThanTheCanonicalBuffer) {
  std::string seed;
  while (seed.size() < 5000) seed += kLongSeed;
  seed.resize(5000);
  const std::string key = KeyOf(seed, "0");
  StartAlone(Create("0"));
  WaitForPrompt();
  Type(seed + "\r");
  ExpectKeyPrintedAndTerminalRestored(key);
}

// More than one line at the terminal: a second line pasted with the first,
// or a line break typed inside the seed with ^V. Refused, and what follows
// is flushed, so the shell does not run it.
TEST_F(OnTerminal, RefusesASecondLine) {
  Prepare();
  const std::string literal(1, static_cast<char>(before_.c_cc[VLNEXT]));
  struct Row {
    const char* name;
    std::string typed;
  };
  const std::vector<Row> rows = {
      {"a pasted second line", kSeed + "\nls\n"},
      {"a seed wrapped over two lines", kLongSeed.substr(0, 32) + "\r\n" + kLongSeed.substr(32) + "\r\n"},
      {"^V^J inside the seed", kLongSeed.substr(0, 32) + literal + "\n" + kLongSeed.substr(32) + "\r"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    screen_.clear();
    StartAlone(Create("0"));
    WaitForPrompt();
    Type(row.typed);
    EXPECT_EQ(Ending(), "exited 1");
    EXPECT_EQ(ReadToEnd(out_.get()), "failed to read the seed from standard input: more than one line\n");
    EXPECT_EQ(ReadToEnd(err_.get()), kCreateFailure + "more than one line\n" + kCreateUsage + "\n");
    ExpectOnlyPrompts();
    ExpectRestored();
    ExpectNothingLeftToRead();
  }
}

TEST_F(OnTerminal, EndOfFileOnAnEmptyLineIsNoInput) {
  StartAlone({"portfolio", "seed", "generate", "--mnemonic", "--seed", "-"});
  WaitForPrompt();
  TypeControl(VEOF);
  EXPECT_EQ(Ending(), "exited 1");
  EXPECT_EQ(ReadToEnd(out_.get()), "failed to read the seed from standard input: no input\n");
  EXPECT_EQ(ReadToEnd(err_.get()),
            "Error: failed to read the seed from standard input: no input\n" + kGenerateUsage + "\n");
  ExpectOnlyPrompts();
  EXPECT_EQ(screen_, kPrompt + "\r\n");
  ExpectRestored();
}

// Each signal whose default action ends the process, from the keyboard
// (Ctrl-C, Ctrl-\) or sent by another process, with half a seed typed: the
// terminal is restored, the half seed is dropped, and the process ends by
// that signal.
TEST_F(OnTerminal, AnEndingSignalRestoresTheTerminalAndEndsTheProcess) {
  struct Row {
    int signal;
    int character;  // typed, when not -1; else sent with kill()
  };
  std::vector<Row> rows = {{SIGINT, VINTR}, {SIGQUIT, VQUIT}};
  for (const int s : {SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXFSZ, SIGABRT, SIGPROF, SIGRTMIN}) {
    rows.push_back({s, -1});
  }
  // An emulator keeps the highest real-time signals for itself.
  if (!BuiltProgramsAreEmulated()) rows.push_back({SIGRTMAX, -1});
#ifndef ORSOLAN_PROGRAM_SANITIZED
  // A sanitized program's own handler of SIGSEGV takes over after the
  // terminal is restored, and ends it another way.
  rows.push_back({SIGSEGV, -1});
#endif
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(strsignal(row.signal)) + (row.character >= 0 ? " typed" : " sent"));
    screen_.clear();
    StartAlone(Create("1"));
    WaitForPrompt();
    Type(kLongSeed.substr(0, 20));
    WaitUntilRead();
    if (row.character >= 0) {
      TypeControl(row.character);
    } else {
      ASSERT_EQ(kill(pid_, row.signal), 0);
    }
    EXPECT_EQ(Ending(), Killed(row.signal));
    EXPECT_EQ(ReadToEnd(out_.get()), "");
    // An emulator reports a signal that dumps core on standard error.
    const std::string err = ReadToEnd(err_.get());
    EXPECT_TRUE(err.empty() || (BuiltProgramsAreEmulated() && err.rfind("qemu: ", 0) == 0)) << err;
    ExpectOnlyPrompts();
    ExpectRestored();
    ExpectNothingLeftToRead();
  }
}

// The terminal hung up (its window closed): the master side closes, the
// session's leader gets SIGHUP. The terminal is gone with it, so there are
// no modes to check.
TEST_F(OnTerminal, AHangUpEndsTheProcess) {
  StartAlone(Create("1"));
  WaitForPrompt();
  Type(kLongSeed.substr(0, 20));
  WaitUntilRead();
  screen_ += ReadAvailable(master_.get(), milliseconds(0));
  master_.reset();
  EXPECT_EQ(Ending(), Killed(SIGHUP));
  EXPECT_EQ(ReadToEnd(out_.get()), "");
  EXPECT_EQ(ReadToEnd(err_.get()), "");
  EXPECT_TRUE(OnlyPrompts(screen_)) << screen_;
}

// The shell the job runs under goes away: the kernel sends the foreground
// job SIGHUP, and the terminal, still there, is as it was.
TEST_F(OnTerminal, AHangUpOfTheShellRestoresTheTerminal) {
  // (An emulator may not offer it.)
  if (!subreaper_) GTEST_SKIP() << "no subreaper: the program cannot be waited for once its shell is gone";
  StartAsJob(Create("1"), true);
  WaitForPrompt();
  Type(kLongSeed.substr(0, 20));
  WaitUntilRead();
  Tell('q');
  int dummy = 0;
  ASSERT_EQ(waitpid(shell_, &dummy, 0), shell_);
  shell_ = -1;
  EXPECT_EQ(Describe(Wait()), Killed(SIGHUP));
  EXPECT_EQ(ReadToEnd(out_.get()), "");
  ExpectOnlyPrompts();
  ExpectRestored();
  ExpectNothingLeftToRead();
}

// A resized window sends SIGWINCH: the read goes on.
TEST_F(OnTerminal, AResizeDoesNotDisturbTheRead) {
  const std::string key = KeyOf(kLongSeed, "0");
  StartAlone(Create("0"));
  WaitForPrompt();
  Type(kLongSeed.substr(0, 20));
  WaitUntilRead();
  const winsize size{40, 100, 0, 0};
  ASSERT_EQ(ioctl(master_.get(), TIOCSWINSZ, &size), 0);
  Type(kLongSeed.substr(20) + "\r");
  ExpectKeyPrintedAndTerminalRestored(key);
}

// A stop with part of the seed typed: Ctrl-Z, or SIGTSTP or SIGSTOP from
// another terminal. While the job is stopped the terminal is the shell's,
// as it was (save after SIGSTOP, which no program can catch: the shell
// restores its own modes then), and nothing typed waits for it. Brought back
// (`fg`), the program starts again with a fresh prompt and has dropped what
// was typed: the whole seed typed again gives its own key, never that of a
// part of it.
TEST_F(OnTerminal, AStopIsFollowedByAFreshPrompt) {
  const std::string key = KeyOf(kLongSeed, "2");
  struct Row {
    const char* name;
    int signal;
    bool typed;
  };
  for (const Row row : {Row{"Ctrl-Z", SIGTSTP, true}, Row{"SIGTSTP", SIGTSTP, false}, Row{"SIGSTOP", SIGSTOP, false}}) {
    SCOPED_TRACE(row.name);
    screen_.clear();
    StartAsJob(Create("2"), true);
    WaitForPrompt();
    Type(kLongSeed.substr(0, 20));
    WaitUntilRead();
    if (row.typed) {
      TypeControl(VSUSP);
    } else {
      ASSERT_EQ(kill(pid_, row.signal), 0);
    }
    EXPECT_EQ(NextEvent(), Stopped(row.signal));
    if (row.signal != SIGSTOP) {
      ExpectRestored();
      ExpectNothingLeftToRead();
    } else {
      int waiting = -1;
      ASSERT_EQ(ioctl(slave_.get(), FIONREAD, &waiting), 0);
      EXPECT_EQ(waiting, 0) << "typed bytes wait in the terminal";
    }

    Tell('f');
    EXPECT_EQ(NextEvent(), "continued");
    WaitForPrompt(2);
    Type(kLongSeed + "\r");
    ExpectKeyPrintedAndTerminalRestored(key);
  }
}

// Stopped, then `kill %1`: SIGTERM, then SIGCONT, as shells send to a
// stopped job (a stopped process takes no signal but SIGKILL until it goes
// on). The program, continued in the background, restores the terminal and
// ends by SIGTERM at once.
TEST_F(OnTerminal, ATerminatedStoppedJobEnds) {
  StartAsJob(Create("2"), true);
  WaitForPrompt();
  Type(kLongSeed.substr(0, 20));
  WaitUntilRead();
  TypeControl(VSUSP);
  EXPECT_EQ(NextEvent(), Stopped(SIGTSTP));
  Tell('k');
  EXPECT_EQ(Ending(), Killed(SIGTERM));
  EXPECT_EQ(ReadToEnd(out_.get()), "");
  ExpectOnlyPrompts();
  ExpectRestored();
  ExpectNothingLeftToRead();
}

// Started in the background (`&`): it stops before it shows the prompt, and
// shows it once brought to the foreground (`fg`).
TEST_F(OnTerminal, ABackgroundStartPromptsInTheForeground) {
  const std::string key = KeyOf(kLongSeed, "3");
  StartAsJob(Create("3"), false);
  EXPECT_EQ(NextEvent(), Stopped(SIGTTOU));
  ExpectRestored();
  Tell('f');
  EXPECT_EQ(NextEvent(), "continued");
  WaitForPrompt();
  Type(kLongSeed + "\r");
  ExpectKeyPrintedAndTerminalRestored(key);
  ExpectNothingLeftToRead();
}

// An orphaned process group (a program run by `ssh -t host ...`): the kernel
// discards the stop of Ctrl-Z. Echo never comes on, so a seed pasted at once
// after the Ctrl-Z is not shown, what was typed is dropped, and a fresh
// prompt follows.
TEST_F(OnTerminal, AStopThatNeverComesKeepsEchoOff) {
  const std::string key = KeyOf(kLongSeed, "2");
  StartAlone(Create("2"));
  WaitForPrompt();
  Type(kLongSeed.substr(0, 20));
  WaitUntilRead();
  // The pasted seed is either flushed with the stop or typed at the new
  // prompt; the kill character then clears whatever it left.
  Type(std::string(1, static_cast<char>(before_.c_cc[VSUSP])) + kLongSeed);
  WaitForPrompt(2);
  WaitUntilRead();
  TypeControl(VKILL);
  Type(kLongSeed + "\r");
  ExpectKeyPrintedAndTerminalRestored(key);
  ExpectNothingLeftToRead();
}

// Keystore passwords, at the controlling terminal: asked twice, and nothing
// is written unless both agree. PBKDF2 keeps each run to a fraction of a
// second at the real cost.
class KeystoreOnTerminal : public OnTerminal {
 protected:
  void WaitForText(const std::string& text, std::size_t n = 1) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Count(screen_, text) < n && std::chrono::steady_clock::now() < deadline) {
      screen_ += ReadAvailable(master_.get(), milliseconds(100));
    }
    ASSERT_EQ(Count(screen_, text), n) << "screen: " << screen_;
    EXPECT_EQ(Now().c_lflag & ECHO, 0U) << "echo is off at the prompt";
  }

  // keystore create with the terminal as standard input and standard error
  // a pipe, or standard input /dev/null and standard error the terminal;
  // standard output a pipe. The session's first terminal opened becomes its
  // controlling one, where the prompts go.
  void StartCreate(const std::string& outDir, const std::string& count, bool errOnTerminal) {
    Prepare();
    int out[2];
    int err[2];
    MakePipes(out, err);
    SpawnSetup setup;
    setup.group = SpawnSetup::Group::Session;
    setup.defaultSignals = true;
    if (errOnTerminal) {
      setup.fds = {{STDERR_FILENO, slavePath_, O_RDWR}, {STDIN_FILENO, "/dev/null", O_RDONLY}};
    } else {
      setup.fds = {{STDIN_FILENO, slavePath_, O_RDWR}, {STDERR_FILENO, "", 0, err[1]}};
    }
    setup.fds.push_back({STDOUT_FILENO, "", 0, out[1]});
    pid_ = SpawnBuiltProgram(kProgram,
                             {"portfolio", "keystore", "create", "--seed", kLongSeed, "--index", "0", "--count", count,
                              "--kdf", "pbkdf2", "--out-dir", outDir},
                             setup);
    close(out[1]);
    close(err[1]);
  }

  void SetUp() override {
    OnTerminal::SetUp();
    char templ[] = "/tmp/orsolan-keystore-tty-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    OnTerminal::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string dir_;
};

TEST_F(KeystoreOnTerminal, AsksTwiceAndWritesOnlyWhenBothAgree) {
  struct Row {
    const char* name;
    std::string first;
    std::string second;
    bool written;
  };
  const std::vector<Row> rows = {
      {"the same", "a fine password\r", "a fine password\r", true},
      {"different", "a fine password\r", "a fine passw0rd\r", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    screen_.clear();
    const std::string out = dir_ + "/" + (row.written ? "same" : "different");
    StartCreate(out, "1", false);
    WaitForText("Password: ");
    Type(row.first);
    WaitForText("Repeat password: ");
    Type(row.second);
    EXPECT_EQ(Ending(), row.written ? "exited 0" : "exited 1");
    const std::string lines = ReadToEnd(out_.get());
    const std::string file = out + "/keystore-m_12381_3600_0_0_0.json";
    if (row.written) {
      EXPECT_EQ(lines.substr(96), " " + file + "\n");
      EXPECT_EQ(access(file.c_str(), F_OK), 0);
    } else {
      EXPECT_EQ(lines, "the passwords do not match\n");
      EXPECT_NE(access(file.c_str(), F_OK), 0);
    }
    screen_ += ReadAvailable(master_.get(), milliseconds(200));
    EXPECT_EQ(screen_.find("fine"), std::string::npos) << "screen: " << screen_;
    ExpectRestored();
    ExpectNothingLeftToRead();
  }
}

// With standard error a terminal and more than one keystore, a progress line
// is drawn there in place, and taken away at the end.
TEST_F(KeystoreOnTerminal, ShowsProgressOnATerminal) {
  StartCreate(dir_ + "/o", "3", true);
  WaitForText("Password: ");
  Type("a fine password\r");
  WaitForText("Repeat password: ");
  Type("a fine password\r");
  EXPECT_EQ(Ending(), "exited 0");
  EXPECT_EQ(Count(ReadToEnd(out_.get()), "\n"), 3U);
  screen_ += ReadAvailable(master_.get(), milliseconds(200));
  EXPECT_NE(screen_.find("\r3/3 keystores, "), std::string::npos) << "screen: " << screen_;
  EXPECT_TRUE(screen_.ends_with("\r\033[K")) << "screen: " << screen_;
}

// Words have their own prompt: seed recover and --words ask for a mnemonic,
// with echo off, and give what the same words on a pipe give.
TEST_F(OnTerminal, WordsAreTypedAfterTheirOwnPrompt) {
  const std::string prompt = "Mnemonic: ";
  const std::vector<std::string> words = {"portfolio", "account", "create", "--words", "-", "--index", "0"};
  const ProcessResult piped = RunProcess(kProgram, words, PipedInput{kWords});
  ASSERT_EQ(piped.exitStatus, 0) << piped.err;
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {"seed recover", {"portfolio", "seed", "recover"}, kSeed + "\n"},
      {"account create --words -", words, piped.out},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    screen_.clear();
    StartAlone(row.args);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (screen_.find(prompt) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      screen_ += ReadAvailable(master_.get(), milliseconds(100));
    }
    ASSERT_EQ(screen_, prompt);
    EXPECT_EQ(Now().c_lflag & (ECHO | ECHONL | ICANON), 0U) << "echo is off while the words are typed";
    Type(kWords);
    EXPECT_EQ(Ending(), "exited 0");
    EXPECT_EQ(ReadToEnd(out_.get()), row.out);
    EXPECT_EQ(ReadToEnd(err_.get()), "");
    screen_ += ReadAvailable(master_.get(), milliseconds(100));
    EXPECT_EQ(screen_, prompt + "\r\n") << "the words were echoed";
    ExpectRestored();
    ExpectNothingLeftToRead();
  }
}

}  // namespace
}  // namespace orsolan::tests::e2e
