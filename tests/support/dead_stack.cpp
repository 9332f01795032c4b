#include "tests/support/dead_stack.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace orsolan::tests {
namespace {

constexpr std::uint8_t kFill = 0x5A;
// Room left for the frames of the helpers themselves, which the copy skips.
constexpr std::size_t kOwnFrames = DeadStack::kDepth / 2;
constexpr std::size_t kArea = DeadStack::kSpan + DeadStack::kDepth;

// The empty asm statements tell the compiler the arrays are read, so the
// stores into them stay and the calls stay out of tail position.

[[gnu::noinline]] void fill() {
  std::array<std::uint8_t, kArea> area;
  std::memset(area.data(), kFill, area.size());
  asm volatile("" : : "r"(area.data()) : "memory");
}

[[gnu::noinline]] void runBelow(void (*call)(void*), void* operation) {
  std::array<std::uint8_t, DeadStack::kDepth> gap;
  std::memset(gap.data(), kFill, gap.size());
  asm volatile("" : : "r"(gap.data()) : "memory");
  call(operation);
  asm volatile("" : : "r"(gap.data()) : "memory");
}

// Copies the area below this frame, skipping the part its own frame and the
// copy may use, into out.
[[gnu::noinline]] void capture(std::uint8_t* out) {
  const auto* top = static_cast<const std::uint8_t*>(__builtin_frame_address(0)) - kOwnFrames;
  std::memcpy(out, top - DeadStack::kSpan, DeadStack::kSpan);
  asm volatile("" : : "r"(out) : "memory");
}

}  // namespace

DeadStack::DeadStack() : snapshot_(kSpan) {}

void DeadStack::run(void (*call)(void*), void* operation) {
  fill();
  runBelow(call, operation);
  capture(snapshot_.data());
}

bool DeadStack::Holds(std::span<const std::uint8_t> value) const {
  if (value.empty()) return false;
  return std::search(snapshot_.begin(), snapshot_.end(),
                     std::boyer_moore_horspool_searcher(value.begin(), value.end())) != snapshot_.end();
}

bool DeadStack::Holds(std::string_view text) const {
  return Holds(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool DeadStack::Touched() const {
  return std::any_of(snapshot_.begin(), snapshot_.end(), [](std::uint8_t b) { return b != kFill; });
}

}  // namespace orsolan::tests
