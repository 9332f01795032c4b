// HMAC-SHA256 (RFC 2104) on key states: the states after a key's inner and
// outer pad blocks are computed once, so each message under that key costs
// the compressions of its own bytes plus one for the outer hash. The object
// wipes its key states, its inner digest and its hash state when destroyed;
// it is not safe to use from two threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "lib/sha256/sha256.hpp"

namespace orsolan::lib::sha256 {

namespace detail {
// The bytes the key is XORed with for the inner and the outer hash (RFC 2104).
inline constexpr std::uint8_t kInnerPad = 0x36;
inline constexpr std::uint8_t kOuterPad = 0x5c;
}  // namespace detail

// HMAC-SHA256 under one key. Final writes the MAC and starts a new message
// under the same key.
class HmacSha256 {
 public:
  explicit HmacSha256(std::span<const std::uint8_t> key) noexcept;
  HmacSha256(const HmacSha256&) = delete;
  HmacSha256& operator=(const HmacSha256&) = delete;
  ~HmacSha256();

  // A second object under the same key, ready for a new message; the copy of
  // the key states is asked for explicitly because they are secret.
  [[nodiscard]] HmacSha256 Clone() const noexcept;

  void Update(std::span<const std::uint8_t> data) noexcept { hash_.Update(data); }
  void Final(DigestOut out) noexcept;

 private:
  friend struct detail::Blocks;
  struct CloneTag {};
  HmacSha256(CloneTag, const HmacSha256& other) noexcept;

  alignas(16) Sha256::ChainingValue inner_{};
  alignas(16) Sha256::ChainingValue outer_{};
  Sha256 hash_;
  alignas(16) std::array<std::uint8_t, kDigestSize> innerDigest_{};
};

}  // namespace orsolan::lib::sha256
