// Test helper: while a FailingRandomSource is alive, every request to the
// secure random source fails after scribbling over the buffer, so tests can
// check that a failure is reported and never handed on as a weak value.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "lib/bip39/bip39.hpp"

namespace orsolan::tests {

class FailingRandomSource {
 public:
  FailingRandomSource() { lib::bip39::SetRandomSource(&fail); }
  FailingRandomSource(const FailingRandomSource&) = delete;
  FailingRandomSource& operator=(const FailingRandomSource&) = delete;
  ~FailingRandomSource() { lib::bip39::SetRandomSource(nullptr); }

  static constexpr unsigned char kScribble = 0xA5;

 private:
  static bool fail(std::span<std::uint8_t> out) {
    std::memset(out.data(), kScribble, out.size());
    return false;
  }
};

}  // namespace orsolan::tests
