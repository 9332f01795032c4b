#include "lib/output/output.hpp"

#include <stdio.h>  // fopencookie
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "lib/secret/secret.hpp"

namespace orsolan::lib::output {
namespace {

using State = CheckedStream::State;

// The live checked streams: stdio gives no way from a stream back to its
// cookie, so FlushAndCheck looks a stream up here.
State* liveStreams = nullptr;

void unlink(const State* state) noexcept {
  for (State** at = &liveStreams; *at != nullptr; at = &(*at)->next) {
    if (*at == state) {
      *at = state->next;
      return;
    }
  }
}

const State* stateOf(const std::FILE* stream) noexcept {
  for (const State* s = liveStreams; s != nullptr; s = s->next) {
    if (s->file == stream) return s;
  }
  return nullptr;
}

// Wipes what buf holds when it is a part of the stream's own buffer. stdio
// hands a large write over from the caller's memory as it is, which is the
// caller's to wipe.
void wipeIfBuffered(State& state, const char* buf, std::size_t size) noexcept {
  const char* const begin = state.buffer.data();
  const char* const end = begin + state.buffer.size();
  if (buf >= begin && buf < end)
    secret::Wipe(state.buffer.data() + (buf - begin), std::min(size, static_cast<std::size_t>(end - buf)));
}

// Writes all of buf or fails: a short write is continued, an interrupted one
// repeated. Once a write has failed, every later one fails with the same
// error without touching the descriptor.
ssize_t writeTo(State& state, const char* buf, std::size_t size) noexcept {
  if (state.firstError != 0) {
    errno = state.firstError;
    return -1;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(state.fd, buf + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A descriptor that takes nothing and names no error cannot be waited
      // on: it fails as a device would.
      state.firstError = n < 0 ? errno : EIO;
      errno = state.firstError;
      return -1;
    }
  }
  return static_cast<ssize_t>(size);
}

// stdio's write function: the buffered bytes are wiped whether or not they
// could be written, as stdio drops them either way.
ssize_t writeAll(void* cookie, const char* buf, std::size_t size) noexcept {
  auto& state = *static_cast<State*>(cookie);
  const ssize_t written = writeTo(state, buf, size);
  const int error = errno;
  wipeIfBuffered(state, buf, size);
  errno = error;
  return written;
}

}  // namespace

CheckedStream::CheckedStream(int fd) noexcept {
  state_.fd = fd;
  const cookie_io_functions_t io{.read = nullptr, .write = &writeAll, .seek = nullptr, .close = nullptr};
  state_.file = fopencookie(&state_, "w", io);
  if (state_.file == nullptr) return;
  // Before any write, so stdio never allocates a buffer of its own.
  if (setvbuf(state_.file, state_.buffer.data(), _IOFBF, state_.buffer.size()) != 0) {
    std::fclose(state_.file);
    state_.file = nullptr;
    return;
  }
  state_.next = liveStreams;
  liveStreams = &state_;
}

CheckedStream::~CheckedStream() {
  if (state_.file == nullptr) return;
  std::fclose(state_.file);
  unlink(&state_);
  secret::Wipe(state_.buffer.data(), state_.buffer.size());
}

std::FILE* StandardOutput() noexcept {
  static CheckedStream out(STDOUT_FILENO);
  return out.File() != nullptr ? out.File() : stdout;
}

int FlushAndCheck(std::FILE* stream) noexcept {
  errno = 0;
  const bool flushed = std::fflush(stream) == 0;
  const int flushError = errno;
  if (const State* state = stateOf(stream); state != nullptr) return state->firstError;
  if (flushed && std::ferror(stream) == 0) return 0;
  return !flushed && flushError != 0 ? flushError : EIO;
}

}  // namespace orsolan::lib::output
