// Output streams whose failures are not lost. A CheckedStream is a C stream
// that writes through to a file descriptor and keeps the error of the first
// write that failed: stdio itself only keeps a flag, and errno has often been
// overwritten by the time anyone looks. After that first failure the stream
// writes nothing more, so what reached the descriptor is a clean prefix of
// what was written and never has a gap in the middle. What is written may be
// a secret: the stream buffers it in memory of its own, which is wiped as
// soon as its contents have gone to the descriptor (or failed to) and again
// when the stream is closed, so no copy is left in memory that the C library
// would free unwiped. Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

namespace orsolan::lib::output {

class CheckedStream {
 public:
  // Writes to `fd`, which it does not own or close. If the stream cannot be
  // made (no memory), File() is null.
  explicit CheckedStream(int fd) noexcept;
  ~CheckedStream();
  CheckedStream(const CheckedStream&) = delete;
  CheckedStream& operator=(const CheckedStream&) = delete;

  [[nodiscard]] std::FILE* File() const noexcept { return state_.file; }

  // The errno of the first failed write, or 0 while none failed.
  [[nodiscard]] int FirstError() const noexcept { return state_.firstError; }

  // The size of the stream's buffer: stdio's usual one.
  static constexpr std::size_t kBufferSize = BUFSIZ;

  // What the stream's write function works on; an implementation detail.
  struct State {
    int fd = -1;
    int firstError = 0;
    std::FILE* file = nullptr;
    State* next = nullptr;  // the list of live streams, for FlushAndCheck
    // Left uninitialised: stdio writes it before it reads it, and the pages
    // of a buffer that is never filled are never touched.
    std::array<char, kBufferSize> buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  };

 private:
  State state_;
};

// The process's standard output as a CheckedStream over descriptor 1, made on
// first use and kept until exit. Falls back to stdout if it cannot be made.
[[nodiscard]] std::FILE* StandardOutput() noexcept;

// Flushes `stream` and says whether everything written to it so far reached
// its destination: 0 if so, else an errno value. For a CheckedStream that is
// the error of its first failed write; for any other stream, the error of
// the flush, or EIO when stdio only recorded that some write failed.
[[nodiscard]] int FlushAndCheck(std::FILE* stream) noexcept;

}  // namespace orsolan::lib::output
