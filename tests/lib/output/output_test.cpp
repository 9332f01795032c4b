// Checked streams: what reaches the descriptor, and which error is kept
// when a write fails.
#include "lib/output/output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "tests/support/captured_file.hpp"

namespace orsolan::lib::output {
namespace {

// Both ends of a pipe, closed on destruction.
struct Pipe {
  Pipe() {
    if (pipe2(fds.data(), O_CLOEXEC) != 0) std::abort();
  }
  ~Pipe() {
    for (const int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  [[nodiscard]] std::string ReadAvailable() const {
    std::string got;
    std::array<char, 4096> chunk{};
    for (ssize_t n; (n = read(fds[0], chunk.data(), chunk.size())) > 0;) got.append(chunk.data(), static_cast<std::size_t>(n));
    return got;
  }

  std::array<int, 2> fds{-1, -1};
};

void Write(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

TEST(CheckedStream, WritesEverythingToItsDescriptor) {
  Pipe pipe;
  ASSERT_EQ(fcntl(pipe.fds[0], F_SETFL, O_NONBLOCK), 0);
  CheckedStream stream(pipe.fds[1]);
  ASSERT_NE(stream.File(), nullptr);
  Write(stream.File(), "first line\n");
  Write(stream.File(), std::string(20000, 'a'));  // more than one buffer's worth
  EXPECT_EQ(FlushAndCheck(stream.File()), 0);
  EXPECT_EQ(stream.FirstError(), 0);
  EXPECT_EQ(pipe.ReadAvailable(), "first line\n" + std::string(20000, 'a'));
}

TEST(CheckedStream, KeepsTheErrorOfTheFirstFailedWrite) {
  struct Case {
    const char* name;
    int fd;
    int error;
  };
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const int closed = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(closed, 0);
  close(closed);
  for (const Case& c : {Case{"a full device", full, ENOSPC}, Case{"a closed descriptor", closed, EBADF}}) {
    SCOPED_TRACE(c.name);
    CheckedStream stream(c.fd);
    Write(stream.File(), "seed\n");
    EXPECT_EQ(FlushAndCheck(stream.File()), c.error);
    EXPECT_EQ(stream.FirstError(), c.error);
    // Whatever ran in between, the answer stays the first error.
    errno = ENOTTY;
    EXPECT_EQ(FlushAndCheck(stream.File()), c.error);
  }
  close(full);
}

// A pipe that is full refuses a write with EAGAIN; once it has room again,
// the stream must still write nothing, so the reader never sees a later part
// of the output without the part that was lost.
TEST(CheckedStream, WritesNothingMoreAfterAFailure) {
  Pipe pipe;
  ASSERT_EQ(fcntl(pipe.fds[0], F_SETFL, O_NONBLOCK), 0);
  ASSERT_EQ(fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK), 0);
  const std::string filler(4096, 'f');
  while (write(pipe.fds[1], filler.data(), filler.size()) > 0) {
  }
  CheckedStream stream(pipe.fds[1]);
  Write(stream.File(), "lost\n");
  EXPECT_EQ(FlushAndCheck(stream.File()), EAGAIN);

  const std::string drained = pipe.ReadAvailable();
  EXPECT_EQ(drained.find_first_not_of('f'), std::string::npos);
  Write(stream.File(), "later\n");
  EXPECT_EQ(FlushAndCheck(stream.File()), EAGAIN);
  EXPECT_EQ(pipe.ReadAvailable(), "");
}

// What the stream wrote may be a secret: its buffer is the stream's own
// (so the line is seen there before it goes out, not in a buffer stdio
// allocated and frees unwiped), and it holds nothing of the line once the
// line has gone to the descriptor, or failed to, on a flush or at close.
TEST(CheckedStream, LeavesNoCopyOfWhatItWroteInItsBuffer) {
  const std::string secret = "d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3";
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  Pipe pipe;
  ASSERT_EQ(fcntl(pipe.fds[0], F_SETFL, O_NONBLOCK), 0);
  struct Case {
    const char* name;
    int fd;
    bool closeInsteadOfFlush;
    std::string reaches;
  };
  for (const Case& c :
       {Case{"flushed to a pipe", pipe.fds[1], false, secret + "\n"},
        Case{"closed on a pipe", pipe.fds[1], true, secret + "\n"}, Case{"flushed to a full device", full, false, ""},
        Case{"closed on a full device", full, true, ""}}) {
    SCOPED_TRACE(c.name);
    alignas(CheckedStream) std::array<char, sizeof(CheckedStream)> storage{};
    const std::string_view memory(storage.data(), storage.size());
    auto* stream = new (storage.data()) CheckedStream(c.fd);
    ASSERT_NE(stream->File(), nullptr);
    Write(stream->File(), secret + "\n");
    ASSERT_NE(memory.find(secret), std::string_view::npos) << "the line is not in the stream's own buffer";
    if (c.closeInsteadOfFlush) {
      stream->~CheckedStream();
    } else {
      static_cast<void>(FlushAndCheck(stream->File()));
    }
    EXPECT_EQ(memory.find(secret.substr(0, 16)), std::string_view::npos);
    EXPECT_EQ(memory.find(secret.substr(48)), std::string_view::npos);
    EXPECT_EQ(pipe.ReadAvailable(), c.reaches);
    if (!c.closeInsteadOfFlush) stream->~CheckedStream();
  }
  close(full);
}

TEST(FlushAndCheck, OtherStreams) {
  tests::CapturedFile memory;
  Write(memory.File(), "text\n");
  EXPECT_EQ(FlushAndCheck(memory.File()), 0);

  std::FILE* full = std::fopen("/dev/full", "we");
  ASSERT_NE(full, nullptr);
  Write(full, "text\n");
  EXPECT_EQ(FlushAndCheck(full), ENOSPC);
  // The buffer was dropped with the failed flush: only stdio's flag is left.
  EXPECT_EQ(FlushAndCheck(full), EIO);
  std::fclose(full);
}

}  // namespace
}  // namespace orsolan::lib::output
