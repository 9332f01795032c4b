#include "lib/random/random.hpp"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "lib/secret/secret.hpp"

namespace orsolan::lib::random {
namespace {

// Reads that brought no byte (empty or interrupted) before the kernel's
// source counts as broken. A sound source fills 32 bytes in one read once its
// pool is seeded, and this program catches no signal that could interrupt
// one, so a source that keeps doing so is not going to get better.
constexpr int kMaxUnproductiveReads = 16;

ssize_t kernelRead(void* buffer, std::size_t size) noexcept { return getrandom(buffer, size, 0); }

std::atomic<KernelRead> kernelReadReplacement{nullptr};

// The kernel's source, read directly: getrandom(2) blocks only until the
// kernel's pool has first been seeded, and reads no file. (A user-space
// generator would first read its configuration and seed itself from this same
// source, which costs more than a whole run of the program.) A read may come
// back short or be interrupted by a signal, and is then continued, up to
// kMaxUnproductiveReads that bring nothing.
bool KernelRandom(std::span<std::uint8_t> out) noexcept {
  const KernelRead replaced = kernelReadReplacement.load(std::memory_order_relaxed);
  const KernelRead read = replaced != nullptr ? replaced : &kernelRead;
  int unproductive = 0;
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t got = read(out.data() + done, out.size() - done);
    if (got < 0 && errno != EINTR) return false;
    if (got <= 0) {
      if (++unproductive == kMaxUnproductiveReads) return false;
      continue;
    }
    done += std::min(static_cast<std::size_t>(got), out.size() - done);
  }
  return true;
}

std::atomic<Source> replacement{nullptr};

}  // namespace

error::Status Fill(std::span<std::uint8_t> out) {
  const Source source = replacement.load(std::memory_order_relaxed);
  if (!(source != nullptr ? source(out) : KernelRandom(out))) {
    secret::Wipe(out.data(), out.size());
    return error::Fail("secure random source failed");
  }
  return {};
}

void SetSource(Source source) noexcept { replacement.store(source, std::memory_order_relaxed); }

void SetKernelRead(KernelRead read) noexcept { kernelReadReplacement.store(read, std::memory_order_relaxed); }

}  // namespace orsolan::lib::random
