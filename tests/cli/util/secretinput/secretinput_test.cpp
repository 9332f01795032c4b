// Reading a secret line from standard input or a file that is not a
// terminal: one line and only one, its ending dropped, a bounded length, the
// C library's text for a failed read, reads that come in pieces or are
// interrupted, and no copy of the text left behind. (The terminal is tested
// through the program, in tests/e2e/terminal_test.cpp.)
#include "cli/util/secretinput/secretinput.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/heap_watch.hpp"
#include "tests/support/wipe_log.hpp"

namespace orsolan::cli::util::secretinput {
namespace {

using lib::error::Result;
using Pieces = std::vector<std::string>;

// A pipe whose write end is fed, piece by piece with a pause between, by a
// thread of its own, then closed; the read end is what the reader gets.
class FedPipe {
 public:
  explicit FedPipe(Pieces pieces, std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    writer_ = std::thread([this, pieces = std::move(pieces), pause] {
      // The reader may stop early; the write then fails instead of raising
      // SIGPIPE, which stays blocked in this thread alone.
      sigset_t pipeOnly;
      sigemptyset(&pipeOnly);
      sigaddset(&pipeOnly, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
      for (const auto& piece : pieces) {
        std::this_thread::sleep_for(pause);
        for (std::size_t done = 0; done < piece.size();) {
          const ssize_t n = write(fds_[1], piece.data() + done, piece.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
      }
      close(fds_[1]);
    });
  }
  ~FedPipe() {
    close(fds_[0]);
    writer_.join();
  }
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;

  [[nodiscard]] int ReadEnd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

// Descriptor fd as standard input while it lives (-1: standard input
// closed); the test's own standard input comes back after.
class AsStandardInput {
 public:
  explicit AsStandardInput(int fd) : saved_(dup(STDIN_FILENO)) {
    if (fd >= 0) {
      dup2(fd, STDIN_FILENO);
    } else {
      close(STDIN_FILENO);
    }
  }
  ~AsStandardInput() {
    if (saved_ >= 0) {
      dup2(saved_, STDIN_FILENO);
      close(saved_);
    } else {
      close(STDIN_FILENO);
    }
  }
  AsStandardInput(const AsStandardInput&) = delete;
  AsStandardInput& operator=(const AsStandardInput&) = delete;

 private:
  int saved_;
};

std::string Described(const Result<lib::secret::String>& text) {
  return text ? "text " + std::string(text->view()) : "error " + text.error().Text();
}

Result<lib::secret::String> ReadFd(int fd) {
  const AsStandardInput in(fd);
  return ReadLineFromStandardInput("Seed: ");
}

std::string Read(const Pieces& pieces, std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
  const FedPipe pipe(pieces, pause);
  return Described(ReadFd(pipe.ReadEnd()));
}

TEST(ReadLineFromStandardInput, ReadsOneLine) {
  const std::string longest(kMaxSecretTextBytes, 'a');
  struct Row {
    const char* name;
    Pieces input;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"a line", {"c0ffee\n"}, "text c0ffee"},
      {"a line ending in \\r\\n", {"c0ffee\r\n"}, "text c0ffee"},
      {"no line break", {"c0ffee"}, "text c0ffee"},
      {"a \\r at the end of input stays", {"c0ffee\r"}, "text c0ffee\r"},
      {"a \\r inside the line stays", {"c0\rffee\n"}, "text c0\rffee"},
      {"only one \\r is dropped", {"c0ffee\r\r\n"}, "text c0ffee\r"},
      {"an empty line", {"\n"}, "text "},
      {"an empty line ending in \\r\\n", {"\r\n"}, "text "},
      {"further line breaks", {"c0ffee\n\n\r\n\n"}, "text c0ffee"},
      {"further line breaks in pieces", {"c0ffee\r", "\n\r", "\n"}, "text c0ffee"},
      {"a second line", {"c0ffee\nbad\n"}, "error more than one line"},
      {"a second line without a line break", {"c0ffee\nb"}, "error more than one line"},
      {"a seed wrapped over two lines", {"c0ff\r\nee\r\n"}, "error more than one line"},
      {"a second line after empty ones", {"c0ffee\n\n\n", "bad"}, "error more than one line"},
      {"a line after an empty one", {"\r\n", "c0ffee\n"}, "error more than one line"},
      {"a \\r alone after the line", {"c0ffee\n\r"}, "error more than one line"},
      {"a space after the line", {"c0ffee\n "}, "error more than one line"},
      {"line breaks without end",
       {"c0ffee\n" + std::string(kMaxSecretTextBytes + 1, '\n')},
       "error more than 131072 bytes"},
      {"no byte at all", {}, "error no input"},
      {"the longest text", {longest}, "text " + longest},
      {"the longest text and \\r\\n", {longest + "\r\n"}, "text " + longest},
      {"one byte too many", {longest + "a"}, "error more than 131072 bytes"},
      {"one byte too many, then a line break", {longest + "a\n"}, "error more than 131072 bytes"},
      {"one byte too many, then \\r\\n", {longest + "a\r\n"}, "error more than 131072 bytes"},
      {"far too many", {std::string(4 * kMaxSecretTextBytes, '0')}, "error more than 131072 bytes"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Read(row.input), row.expected) << row.name;
  }
}

TEST(ReadLineFromStandardInput, JoinsALineThatComesInPieces) {
  EXPECT_EQ(Read({"c0", "ff", "ee", "\r", "\n", "\n"}, std::chrono::milliseconds(20)), "text c0ffee");
  EXPECT_EQ(Read({"c0", "ff", "ee", "\r", "\n", "zz"}, std::chrono::milliseconds(20)), "error more than one line");
  EXPECT_EQ(Read({std::string(kMaxSecretTextBytes - 1, 'a'), "aa"}, std::chrono::milliseconds(20)),
            "error more than 131072 bytes");
}

void ignoreSignal(int /*signal*/) {}

TEST(ReadLineFromStandardInput, GoesOnAfterASignal) {
  struct sigaction action{};
  action.sa_handler = ignoreSignal;  // no SA_RESTART: the read fails with EINTR
  struct sigaction previous{};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  const pthread_t reader = pthread_self();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!write(fds[1], "c0ffee\n", 7);
    close(fds[1]);
  });
  const auto text = ReadFd(fds[0]);
  writer.join();
  close(fds[0]);
  sigaction(SIGUSR1, &previous, nullptr);
  ASSERT_TRUE(text) << text.error().Text();
  EXPECT_EQ(text->view(), "c0ffee");
}

TEST(ReadLineFromStandardInput, GivesTheCLibraryTextOfAFailedRead) {
  EXPECT_EQ(Described(ReadFd(-1)), "error Bad file descriptor");
  const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  EXPECT_EQ(Described(ReadFd(directory)), "error Is a directory");
  close(directory);
}

// The text is read into memory that is wiped, and no other copy of it, whole
// or in part, is left on the heap once the result is let go.
TEST(ReadLineFromStandardInput, LeavesNoCopyBehind) {
  const std::string seed = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
  const std::vector<std::vector<std::uint8_t>> patterns = tests::Halves(tests::BytesOf(seed));
  // Written whole before the watch starts, which sees one thread only.
  const std::string input = seed + "\r\n\n";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fds[1]);
  const tests::WipeLog log;
  tests::ArmHeapWatch(patterns);
  {
    const auto text = ReadFd(fds[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->view(), seed);
  }
  const tests::HeapReport heap = tests::DisarmHeapWatch();
  close(fds[0]);
  EXPECT_TRUE(heap.findings.empty()) << heap.Describe();
  EXPECT_TRUE(log.Wiped(input)) << "the read buffer was not wiped";
  EXPECT_TRUE(log.Wiped(seed));
  EXPECT_TRUE(log.AllZeroAfter());
}

// A file holding text, removed when the test ends.
class TextFile {
 public:
  explicit TextFile(const std::string& text) {
    char name[] = "/tmp/secretinput_test.XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    path_ = name;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) throw std::runtime_error("write failed");
  }
  ~TextFile() { unlink(path_.c_str()); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(ReadLineFromFile, ReadsTheOnlyLineOfAFile) {
  struct Row {
    const char* name;
    std::string content;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"a line", "hunter2\n", "text hunter2"},
      {"no line break", "hunter2", "text hunter2"},
      {"\\r\\n and empty lines after", "hunter2\r\n\r\n\n", "text hunter2"},
      {"spaces are part of the line", " a b \n", "text  a b "},
      {"a second line", "hunter2\nhunter3\n", "error more than one line"},
      {"an empty file", "", "error no input"},
      {"too long", std::string(kMaxSecretTextBytes + 1, 'x'), "error more than 131072 bytes"},
  };
  for (const auto& row : rows) {
    const TextFile file(row.content);
    EXPECT_EQ(Described(ReadLineFromFile(file.Path())), row.expected) << row.name;
  }
}

TEST(ReadLineFromFile, GivesTheCLibraryTextOfAFileThatCannotBeRead) {
  EXPECT_EQ(Described(ReadLineFromFile("/nonexistent/secret")), "error No such file or directory");
  EXPECT_EQ(Described(ReadLineFromFile("/")), "error Is a directory");
  EXPECT_EQ(Described(ReadLineFromFile("")), "error No such file or directory");
}

TEST(ReadLineFromFile, ReadsStandardInputForADash) {
  const FedPipe pipe({"hunter2\n"});
  const AsStandardInput in(pipe.ReadEnd());
  EXPECT_EQ(Described(ReadLineFromFile("-")), "text hunter2");
}

// The terminal readers in a child of their own session (so that the test's
// own controlling terminal, if any, plays no part), on a pseudo-terminal.
// The child runs `body` and sends back what it returned; the test answers
// the prompt on the master side. (The program's behaviour at a terminal, its
// signals and stops, is tested end to end in tests/e2e/terminal_test.cpp.)
class InASession : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slavePath_ = ptsname(master_);
  }
  void TearDown() override { close(master_); }

  enum class Terminal { None, Controlling, StandardInputOnly };

  // Starts body in the child; returns the read end of its answer.
  int Start(Terminal terminal, std::string (*body)()) {
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
      (void)setsid();
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      if (terminal == Terminal::Controlling) (void)open(slavePath_.c_str(), O_RDWR);
      if (terminal == Terminal::StandardInputOnly) {
        dup2(open(slavePath_.c_str(), O_RDONLY | O_NOCTTY), STDIN_FILENO);
      }
      const std::string got = body();
      (void)!write(answer[1], got.data(), got.size());
      _exit(0);
    }
    close(answer[1]);
    child_ = child;
    return answer[0];
  }

  // Waits for text on the screen (the master side).
  bool Shows(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (screen_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      char buffer[256];
      if (poll(&p, 1, 100) > 0) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) screen_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return screen_.find(text) != std::string::npos;
  }

  void Type(const std::string& text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The child's answer, once it has ended.
  std::string Answer(int from) {
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = read(from, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    close(from);
    int status = 0;
    waitpid(child_, &status, 0);
    return got;
  }

  int master_ = -1;
  std::string slavePath_;
  std::string screen_;
  pid_t child_ = -1;
};

TEST_F(InASession, WithoutAControllingTerminalThereIsNoPrompt) {
  const int answer = Start(Terminal::None, [] {
    return std::string(HasControllingTerminal() ? "a terminal, " : "no terminal, ") +
           Described(ReadLineFromTerminal("Password: "));
  });
  EXPECT_EQ(Answer(answer), "no terminal, error No such device or address");
}

// A password prompt reads the controlling terminal, though standard input is
// /dev/null.
TEST_F(InASession, ReadsTheControllingTerminalWhateverStandardInputIs) {
  const int answer = Start(Terminal::Controlling, [] {
    return std::string(HasControllingTerminal() ? "a terminal, " : "no terminal, ") +
           Described(ReadLineFromTerminal("Password: "));
  });
  ASSERT_TRUE(Shows("Password: ")) << screen_;
  Type("hunter2\r");
  EXPECT_EQ(Answer(answer), "a terminal, text hunter2");
  EXPECT_TRUE(Shows("Password: \r\n"));
  EXPECT_EQ(screen_, "Password: \r\n") << "no echo";
}

// Standard input a terminal that is no controlling terminal: the prompt and
// the read are on that terminal.
TEST_F(InASession, FallsBackToStandardInputsTerminal) {
  const int answer = Start(Terminal::StandardInputOnly, [] { return Described(ReadLineFromStandardInput("Seed: ")); });
  ASSERT_TRUE(Shows("Seed: ")) << screen_;
  Type("c0ffee\n");
  EXPECT_EQ(Answer(answer), "text c0ffee");
  EXPECT_TRUE(Shows("Seed: \r\n"));
  EXPECT_EQ(screen_, "Seed: \r\n") << "no echo";
}

}  // namespace
}  // namespace orsolan::cli::util::secretinput
