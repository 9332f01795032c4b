// The memory of stack frames that have returned, for proving that an
// operation left no copy of a secret in it. Run fills a stack area with a
// fixed byte, runs the operation well below the caller's frame inside that
// area, and once it has returned copies the area, so a test can search what
// the operation's frames left behind. The copy is made into storage reserved
// beforehand: Run allocates nothing. Single-threaded use only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orsolan::tests {

class DeadStack {
 public:
  // The operation starts this far below the frame of Run...
  static constexpr std::size_t kDepth = 16 * 1024;
  // ...and may use this much stack below that, all of it searched.
  static constexpr std::size_t kSpan = 768 * 1024;

  DeadStack();

  template <class F>
  void Run(F& operation) {
    run([](void* f) { (*static_cast<F*>(f))(); }, &operation);
  }

  // Whether the bytes left behind hold value.
  [[nodiscard]] bool Holds(std::span<const std::uint8_t> value) const;
  [[nodiscard]] bool Holds(std::string_view text) const;

  // Whether any stack was used at all (the fill byte was overwritten).
  [[nodiscard]] bool Touched() const;

 private:
  void run(void (*call)(void*), void* operation);

  std::vector<std::uint8_t> snapshot_;
};

}  // namespace orsolan::tests
