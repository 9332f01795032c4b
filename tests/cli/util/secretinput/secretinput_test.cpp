// Reading a secret line from standard input or a file that is not a
// terminal: one line and only one, its ending dropped, a bounded length, the
// C library's text for a failed read, reads that come in pieces or are
// interrupted, and no copy of the text left behind. (The terminal is tested
// through the program, in tests/e2e/terminal_test.cpp.)
#include "cli/util/secretinput/secretinput.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <csignal>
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
      {"line breaks without end", {"c0ffee\n" + std::string(kMaxSecretTextBytes + 1, '\n')},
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
  struct sigaction action {};
  action.sa_handler = ignoreSignal;  // no SA_RESTART: the read fails with EINTR
  struct sigaction previous {};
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

}  // namespace
}  // namespace orsolan::cli::util::secretinput
