// Test helper: while a FailingRandomSource is alive, every request to the
// secure random source fails after scribbling over the buffer, so tests can
// check that a failure is reported and never handed on as a weak value.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "lib/random/random.hpp"

namespace orsolan::tests {

class FailingRandomSource {
 public:
  FailingRandomSource() { lib::random::SetSource(&fail); }
  FailingRandomSource(const FailingRandomSource&) = delete;
  FailingRandomSource& operator=(const FailingRandomSource&) = delete;
  ~FailingRandomSource() { lib::random::SetSource(nullptr); }

  static constexpr unsigned char kScribble = 0xA5;

 private:
  static bool fail(std::span<std::uint8_t> out) {
    std::memset(out.data(), kScribble, out.size());
    return false;
  }
};

// While a ScriptedKernelRandom is alive, the reads of the operating system's
// source follow a script instead: each read gives the next step's outcome,
// and the last step repeats for ever. A step is a byte count (at most what
// was asked for; the bytes are kFill) or a failure with an errno value.
class ScriptedKernelRandom {
 public:
  struct Step {
    ssize_t bytes = 0;  // -1 for a failure
    int error = 0;      // errno of a failure
  };
  static constexpr unsigned char kFill = 0x5A;

  explicit ScriptedKernelRandom(std::span<const Step> script) {
    script_ = script;
    reads_ = 0;
    lib::random::SetKernelRead(&read);
  }
  ScriptedKernelRandom(const ScriptedKernelRandom&) = delete;
  ScriptedKernelRandom& operator=(const ScriptedKernelRandom&) = delete;
  ~ScriptedKernelRandom() { lib::random::SetKernelRead(nullptr); }

  // The reads made so far.
  [[nodiscard]] std::size_t Reads() const noexcept { return reads_; }

 private:
  static ssize_t read(void* buffer, std::size_t size) {
    const Step step = script_[std::min(reads_, script_.size() - 1)];
    ++reads_;
    if (step.bytes < 0) {
      errno = step.error;
      return -1;
    }
    const std::size_t n = std::min(static_cast<std::size_t>(step.bytes), size);
    std::memset(buffer, kFill, n);
    return static_cast<ssize_t>(n);
  }

  static inline std::span<const Step> script_;
  static inline std::size_t reads_ = 0;
};

}  // namespace orsolan::tests
